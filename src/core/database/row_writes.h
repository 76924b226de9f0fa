#pragma once

#include "core/database/sql_connection.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kelmor {

class ColumnMap;

// Which rows an update by id may change.
enum class RowFilter {
    Any,
    Live, // only a row whose deleted_at is NULL
};

// The one way to write a row whose columns are given by name. The table must be one of
// the schema's (`schema::tableNames()`, std::invalid_argument otherwise) and every column
// one of that table's in the open file (a DatabaseException with SQLITE_ERROR otherwise,
// as the engine reports an unknown column), so no name reaches SQL text unchecked.
//
// A RowStatement is one write of one table with a fixed list of columns, checked and put
// into text once: written row after row, it costs what the prepared statement costs
// (the connection keeps statements by their text and skips even the look-up when the same
// text comes again).
class RowStatement {
public:
    // INSERT INTO table (columns) VALUES (?, ...).
    static RowStatement insert(SqlConnection &connection, const QString &table, const QStringList &columns);
    // The same with ON CONFLICT(id) DO UPDATE of every column but `id`: a row that exists
    // is updated in place, so its other columns stay and its children are not deleted
    // (as INSERT OR REPLACE would delete them).
    static RowStatement upsert(SqlConnection &connection, const QString &table, const QStringList &columns);
    // The same with ON CONFLICT(id) DO NOTHING: a row whose id is taken is left as it is,
    // and the run answers 0.
    static RowStatement insertUnlessTaken(SqlConnection &connection, const QString &table, const QStringList &columns);
    // UPDATE table SET column = ?, ... WHERE id = ?; the id is the last value. `alsoSet`,
    // when given, follows the columns' assignments as it stands, its parameters bound after
    // theirs: a fixed text of the program's own (the change recorder's stamps), never a
    // value.
    static RowStatement update(SqlConnection &connection, const QString &table, const QStringList &columns,
                               RowFilter filter = RowFilter::Any, const QString &alsoSet = QString());

    // Runs the statement with the columns' values in order (an update's id last) and
    // answers the number of rows changed.
    int run(SqlConnection &connection, const SqlParams &values) const { return connection.execute(m_sql, values); }
    // The same with values bound as they are (SqlConnection::executeBound).
    int runBound(SqlConnection &connection, const std::vector<SqlBoundValue> &values) const
    {
        return connection.executeBound(m_sql, values);
    }

    const QString &text() const { return m_sql; }

private:
    explicit RowStatement(QString sql) : m_sql(std::move(sql)) {}

    QString m_sql;
};

// One row from a column map, each written once.
void insertRow(SqlConnection &connection, const QString &table, const ColumnMap &row);
void upsertRow(SqlConnection &connection, const QString &table, const ColumnMap &row);
// Sets the map's columns (at least one) on the row `id`; answers the rows changed, 0 when
// no row matched.
int updateRow(SqlConnection &connection, const QString &table, const QString &id, const ColumnMap &values,
              RowFilter filter = RowFilter::Any);

} // namespace kelmor
