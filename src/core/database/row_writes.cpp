/*
 * Builds the text of single-row INSERT, upsert and UPDATE statements from column names and runs
 * them with bound values. Each RowStatement factory first checks the names against the schema and
 * the open file, then joins them into SQL with one placeholder for each column. The free functions
 * take names and values from the same ColumnMap, build one statement and run it once. Placeholders
 * are matched by position, so values must come in the order of the columns, with an update's id at
 * the end.
 */
#include "core/database/row_writes.h"

#include "core/database/column_map.h"
#include "core/database/schema_tables.h"

#include <QSet>

#include <sqlite3.h>

#include <stdexcept>

namespace kelmor {
namespace {

void checkTableAndColumns(SqlConnection &connection, const QString &table, const QStringList &columns)
{
    // Built on the first call and kept, so later checks cost one hash look-up. The match is exact,
    // so a name in another letter case is refused.
    static const QSet<QString> tables(schema::tableNames().cbegin(), schema::tableNames().cend());
    if (!tables.contains(table))
        throw std::invalid_argument(QStringLiteral("Not a table of the schema: \"%1\"").arg(table.left(80)).toStdString());
    // Without this check an empty list would give "UPDATE clients SET  WHERE id = ?", which the
    // engine rejects as a syntax error.
    if (columns.isEmpty())
        throw std::invalid_argument(QStringLiteral("A row write of %1 names no column").arg(table).toStdString());
    // Columns are asked of the open file and not of the schema text, because a file can still lack
    // a column that a later step adds.
    for (const QString &column : columns) {
        if (!connection.hasColumn(table, column))
            throw DatabaseException(QStringLiteral("table %1 has no column named %2").arg(table, column.left(80)),
                                    SQLITE_ERROR);
    }
}

// The statement texts are built in one reserved string: a pull builds an update's text
// for each row it writes.
QString insertText(const QString &table, const QStringList &columns)
{
    QString sql;
    sql.reserve(table.size() + 32 + columns.size() * 24);
    sql += QLatin1String("INSERT INTO ");
    sql += table;
    sql += QLatin1String(" (");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QLatin1String(", ");
        sql += columns.at(i);
    }
    sql += QLatin1String(") VALUES (");
    // One placeholder for each column: id and name on clients give "INSERT INTO clients (id, name)
    // VALUES (?, ?)".
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql += i == 0 ? QLatin1String("?") : QLatin1String(", ?");
    sql += QLatin1Char(')');
    return sql;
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
    QString sql = insertText(table, columns);
    bool first = true;
    for (const QString &column : columns) {
        // The conflict was found on id, so both rows already hold the same one and assigning it
        // would change nothing.
        if (column == QLatin1String("id"))
            continue;
        sql += first ? QLatin1String(" ON CONFLICT(id) DO UPDATE SET ") : QLatin1String(", ");
        sql += column;
        sql += QLatin1String(" = excluded.");
        sql += column;
        first = false;
    }
    // Still true when id was the only column: DO UPDATE SET needs at least one assignment, so the
    // clause becomes DO NOTHING.
    if (first)
        sql += QLatin1String(" ON CONFLICT(id) DO NOTHING");
    return RowStatement(std::move(sql));
}

RowStatement RowStatement::insertUnlessTaken(SqlConnection &connection, const QString &table,
                                             const QStringList &columns)
{
    checkTableAndColumns(connection, table, columns);
    return RowStatement(insertText(table, columns) + QLatin1String(" ON CONFLICT(id) DO NOTHING"));
}

RowStatement RowStatement::update(SqlConnection &connection, const QString &table, const QStringList &columns,
                                  RowFilter filter, const QString &alsoSet)
{
    checkTableAndColumns(connection, table, columns);
    QString sql;
    sql.reserve(table.size() + 64 + columns.size() * 24 + alsoSet.size());
    sql += QLatin1String("UPDATE ");
    sql += table;
    sql += QLatin1String(" SET ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += QLatin1String(", ");
        sql += columns.at(i);
        sql += QLatin1String(" = ?");
    }
    // The leading comma relies on at least one column before it, which the check above ensures.
    if (!alsoSet.isEmpty()) {
        sql += QLatin1String(", ");
        sql += alsoSet;
    }
    sql += QLatin1String(" WHERE id = ?");
    if (filter == RowFilter::Live)
        sql += QLatin1String(" AND deleted_at IS NULL");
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
    // The id goes last because its placeholder, in WHERE id = ?, follows those of the SET list.
    SqlParams params = values.values();
    params.append(id);
    return RowStatement::update(connection, table, values.columns(), filter).run(connection, params);
}

} // namespace kelmor
