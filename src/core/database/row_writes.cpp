#include "core/database/row_writes.h"

#include "core/database/column_map.h"
#include "core/database/schema_tables.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kelmor {
namespace {

void checkTableAndColumns(SqlConnection &connection, const QString &table, const QStringList &columns)
{
    if (!schema::tableNames().contains(table))
        throw std::invalid_argument(QStringLiteral("Not a table of the schema: \"%1\"").arg(table.left(80)).toStdString());
    if (columns.isEmpty())
        throw std::invalid_argument(QStringLiteral("A row write of %1 names no column").arg(table).toStdString());
    for (const QString &column : columns) {
        if (!connection.hasColumn(table, column))
            throw DatabaseException(QStringLiteral("table %1 has no column named %2").arg(table, column.left(80)),
                                    SQLITE_ERROR);
    }
}

QString insertText(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), sqlPlaceholders(columns.size()));
}

} // namespace

RowStatement RowStatement::insert(SqlConnection &connection, const QString &table, const QStringList &columns)
{
    checkTableAndColumns(connection, table, columns);
    return RowStatement(insertText(table, columns));
}

RowStatement RowStatement::upsert(SqlConnection &connection, const QString &table, const QStringList &columns)
{
    checkTableAndColumns(connection, table, columns);
    QStringList updates;
    for (const QString &column : columns) {
        if (column != QLatin1String("id"))
            updates.append(QStringLiteral("%1 = excluded.%1").arg(column));
    }
    if (updates.isEmpty())
        return RowStatement(insertText(table, columns) + QStringLiteral(" ON CONFLICT(id) DO NOTHING"));
    return RowStatement(insertText(table, columns) +
                        QStringLiteral(" ON CONFLICT(id) DO UPDATE SET ") + updates.join(QStringLiteral(", ")));
}

RowStatement RowStatement::update(SqlConnection &connection, const QString &table, const QStringList &columns,
                                  RowFilter filter)
{
    checkTableAndColumns(connection, table, columns);
    QStringList assignments;
    assignments.reserve(columns.size());
    for (const QString &column : columns)
        assignments.append(column + QStringLiteral(" = ?"));
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, assignments.join(QStringLiteral(", ")));
    if (filter == RowFilter::Live)
        sql += QStringLiteral(" AND deleted_at IS NULL");
    return RowStatement(std::move(sql));
}

void insertRow(SqlConnection &connection, const QString &table, const ColumnMap &row)
{
    RowStatement::insert(connection, table, row.columns()).run(connection, row.values());
}

void upsertRow(SqlConnection &connection, const QString &table, const ColumnMap &row)
{
    RowStatement::upsert(connection, table, row.columns()).run(connection, row.values());
}

int updateRow(SqlConnection &connection, const QString &table, const QString &id, const ColumnMap &values,
              RowFilter filter)
{
    SqlParams params = values.values();
    params.append(id);
    return RowStatement::update(connection, table, values.columns(), filter).run(connection, params);
}

} // namespace kelmor
