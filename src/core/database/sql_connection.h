#pragma once

#include "core/database/database_exception.h"

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kelmor {

class StatementFaults;

// "?, ?, ?" for `count` bound values, for an INSERT whose columns come from a record.
QString sqlPlaceholders(qsizetype count);

// Values bound to the "?" placeholders of a statement, in order.
// An invalid QVariant or a null QString binds SQL NULL; an empty QString binds ''.
using SqlParams = QVariantList;

// A value bound as it is, without a QVariant, for statements run once per row of a large
// list: NULL, an INTEGER, a REAL, or TEXT given as UTF-8 bytes that SQLite reads in place
// (they must stay valid until the statement has run). Empty text (not NULL) binds ''.
struct SqlBoundValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;

    static SqlBoundValue ofInteger(qint64 value) { return SqlBoundValue{Kind::Integer, value, 0, {}}; }
    static SqlBoundValue ofReal(double value) { return SqlBoundValue{Kind::Real, 0, value, {}}; }
    static SqlBoundValue ofText(QByteArrayView utf8) { return SqlBoundValue{Kind::Text, 0, 0, utf8}; }
};

// One result row: the column names of the statement and the row's values.
// SQL NULL comes back as an invalid QVariant; INTEGER as qint64; REAL as double;
// TEXT as QString; BLOB as QByteArray.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values);

    const QStringList &columns() const { return *m_columns; }
    const QVariantList &values() const { return m_values; }
    int size() const { return int(m_values.size()); }
    QVariant at(int index) const { return m_values.value(index); }

    bool has(const QString &column) const { return m_columns->contains(column); }
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const { return !value(column).isValid(); }
    // Text of a column; a null QString for SQL NULL or a missing column.
    QString text(const QString &column) const;
    qint64 integer(const QString &column, qint64 fallback = 0) const;
    // A flag reads true only for the integer 1.
    bool flag(const QString &column) const;

private:
    std::shared_ptr<const QStringList> m_columns;
    QVariantList m_values;
};

// The current row of a running statement, read in place without copying it into a
// SqlRow: valid only inside the callback of SqlConnection::forEachRow. Values read as
// SqlRow reads them; `utf8` gives a TEXT or BLOB value's bytes as SQLite holds them.
class SqlRowView {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    explicit SqlRowView(sqlite3_stmt *statement) : m_statement(statement) {}

    int size() const;
    QString columnName(int index) const;
    Type type(int index) const;
    QVariant value(int index) const;
    qint64 integerValue(int index) const;
    double realValue(int index) const;
    // The bytes of a TEXT or BLOB value; valid until the statement steps on.
    QByteArrayView utf8(int index) const;

    // As SqlRow's, by column index.
    QString text(int index) const;
    qint64 integer(int index, qint64 fallback = 0) const;
    bool flag(int index) const;

private:
    sqlite3_stmt *m_statement;
};

// The one connection to a SQLite file. Used only on the database worker thread
// (see AppDatabase); every call throws DatabaseException on failure.
class SqlConnection {
public:
    // Opens (creating when missing) the file read-write.
    static std::unique_ptr<SqlConnection> open(const QString &path);
    // Opens an existing file for reading only, as a file that nothing else changes: no
    // lock is taken, no log is read and nothing is written beside it.
    static std::unique_ptr<SqlConnection> openImmutable(const QString &path);
    ~SqlConnection();

    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QString &path() const { return m_path; }

    // Runs SQL text of one or more statements without parameters.
    void exec(const QString &sql);
    // `exec` for a statement that takes the write lock while it holds a read lock (the
    // switch to the write-ahead log). The engine does not wait for the lock then, since two
    // such statements would wait for each other, but fails at once while another
    // connection writes; the statement is run again until it gets through or the busy
    // time-out has passed.
    void execWaitingForWriteLock(const QString &sql);
    // Runs one statement with bound parameters; returns the number of rows changed.
    int execute(const QString &sql, const SqlParams &params = {});
    // The same with values bound as they are (text not converted nor copied).
    int executeBound(const QString &sql, const std::vector<SqlBoundValue> &values);
    std::vector<SqlRow> query(const QString &sql, const SqlParams &params = {});
    // Runs a query and hands each result row to `onRow` as it is stepped to, for readers
    // that turn rows straight into something else.
    void forEachRow(const QString &sql, const SqlParams &params, const std::function<void(const SqlRowView &)> &onRow);
    std::optional<SqlRow> queryOne(const QString &sql, const SqlParams &params = {});
    // First column of the first row; invalid when there is no row or it is NULL.
    QVariant scalar(const QString &sql, const SqlParams &params = {});

    // Runs `body` between BEGIN IMMEDIATE and COMMIT; rolls back and rethrows when it throws.
    template <typename Fn>
    auto transaction(Fn &&body, const char *begin = "BEGIN IMMEDIATE") -> decltype(body())
    {
        exec(QString::fromLatin1(begin));
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                exec(QStringLiteral("COMMIT"));
            } else {
                auto result = body();
                exec(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    // Test seam: every later statement is first shown to `faults` (null: none).
    void setStatementFaults(StatementFaults *faults) { m_faults = faults; }

    // Has the write-ahead log written so far made durable (written out and flushed by the
    // disk), on the thread pool, and returns at once: a later commit that syncs the log
    // then has little left to wait for. At most one such sync of a connection's log runs
    // at a time; a call while one runs does nothing (the next call, or the commit that
    // syncs, covers what it would have).
    // Nothing happens for a database without a log file, or where the system has no such
    // request.
    void startLogSync();

    // Whether the table of this file has the column, from its PRAGMA table_info read once
    // per table (again when a column is not found there). Not shown to the statement
    // faults: it reads the schema, no data. A table the file lacks has no columns.
    bool hasColumn(const QString &table, const QString &column);

    bool isInTransaction() const;
    qint64 lastInsertRowId() const;
    sqlite3 *handle() const { return m_db; }

private:
    SqlConnection(sqlite3 *db, QString path);
    sqlite3_stmt *prepare(const QString &sql);
    // Binds `params`; the UTF-8 of their texts goes into `texts`, which must outlive the
    // bindings.
    void bind(sqlite3_stmt *statement, const QString &sql, const SqlParams &params, QByteArray &texts);
    void checkParameterCount(sqlite3_stmt *statement, const QString &sql, qsizetype given);
    int stepToEnd(sqlite3_stmt *statement, const QString &sql);
    [[noreturn]] void fail(const QString &context, int code) const;
    void rollbackQuietly();
    void clearStatementCache();
    QSet<QString> readColumnNames(const QString &table);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_statements;
    // The statements prepare() handed out last, with their texts.
    struct RecentStatement {
        QString sql;
        sqlite3_stmt *statement = nullptr;
    };
    std::array<RecentStatement, 4> m_recent;
    size_t m_nextRecent = 0;
    StatementFaults *m_faults = nullptr;
    // The column names of each table asked about by hasColumn().
    QHash<QString, QSet<QString>> m_tableColumns;
    // Set while a sync started by startLogSync() runs; shared with it, which may outlive
    // the connection.
    std::shared_ptr<std::atomic_bool> m_logSyncRunning = std::make_shared<std::atomic_bool>(false);
};

} // namespace kelmor
