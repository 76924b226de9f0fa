#pragma once

#include "core/database/row_writes.h"
#include "features/sync/domain/sync_dtos.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelmor {

class SqlConnection;
class SqlRow;
struct SqlBoundValue;

// A row to write: column names and values in order.
using LocalRow = QList<QPair<QString, QVariant>>;

// A value of a server row that no column can hold (an object or a list).
class UnsupportedSyncValue : public std::invalid_argument {
public:
    explicit UnsupportedSyncValue(const QString &column);
};

// The column of a file table that names the row's file; empty for other tables.
QString filePathColumnOf(const QString &table);

// The local row's values that `replacement` (column values about to be written over the
// row `id` of the synchronised table `table`) replaces, where they differ: what this
// device loses when another device's version of the row stands. The bookkeeping of
// synchronisation and the change and creation times are no one's text.
SyncJson valuesLosing(SqlConnection &connection, const QString &table, const QString &id, const LocalRow &replacement);

// The server row of the synchronised table `table` reduced to the columns of the local
// table, without the device columns (`table_sharing.h`), booleans as 1 or 0. Throws
// UnsupportedSyncValue for an object or list.
LocalRow serverRowToLocal(const QString &table, const SyncJson &serverRow, const QSet<QString> &columns);

// serverRowToLocal for rows of one table that come one after another with the same
// members, as a page does: the column each member goes to is looked up once per list of
// member names instead of once per row and member. For one table.
class ServerRowReader {
public:
    LocalRow toLocal(const QString &table, const SyncJson &serverRow, const QSet<QString> &columns);

private:
    std::vector<std::string> m_names;
    // By member; a null string for a member that is not written.
    QStringList m_columns;
};

// Whether a flag's JSON value is set: true, or the number 1.
bool isSetFlag(const SyncJson &value);

// A JSON value as a value to bind (null as an invalid QVariant).
QVariant sqlValueFromJson(const SyncJson &value, const QString &column);
// A read column value as JSON (NULL as null).
SyncJson jsonFromSqlValue(const QVariant &value);
// Every column of a read row, in order.
SyncJson jsonFromSqlRow(const SqlRow &row);
// The columns of a read row of the synchronised table `table` that travel, in order: the
// row as it goes to the server, without its device columns.
SyncJson sharedJsonOfRow(const QString &table, const SqlRow &row);

// Names one version of a row as the server keeps it: the SHA-256 of its columns and
// values in name order, without the two the server writes itself (`server_rev`,
// `org_id`). A row sent and the same row read back from the server have one fingerprint.
QString syncRowFingerprint(const SyncJson &row);

// What PRAGMA table_info tells about a table's columns. Cached per table by the users;
// a table that does not exist locally has no columns.
struct TableColumns {
    QStringList names;
    QSet<QString> nameSet;
    QSet<QString> notNullWithoutDefault;
};
// `table` must already be known to be a synchronised table: it becomes SQL text.
TableColumns readTableColumns(SqlConnection &connection, const QString &table);

// Updates the row `id` of `table` with the row's columns; returns the rows changed. The
// table must be synchronised (UnknownSyncTableError) and the columns its own (the check
// of RowStatement). An empty row changes nothing.
int updateRowById(SqlConnection &connection, const QString &table, const QString &id, const LocalRow &row);
void insertRow(SqlConnection &connection, const QString &table, const LocalRow &row);

// The INSERT statement of a row's columns, kept for the last list of columns met in each
// table: rows written one after another mostly have the same columns, and a list met
// again is neither checked nor put into text again. For one writer.
class InsertStatements {
public:
    enum class TakenId {
        Fails,   // a row whose id is here fails as the engine fails it
        LeftBe,  // ON CONFLICT(id) DO NOTHING: the statement answers 0 rows
    };
    InsertStatements() = default;
    explicit InsertStatements(TakenId takenId) : m_takenId(takenId) {}

    const RowStatement &statementFor(SqlConnection &connection, const QString &table, const LocalRow &row);
    // The same for a row given by its column names.
    const RowStatement &statementFor(SqlConnection &connection, const QString &table,
                                     const std::vector<QString> &names);

private:
    struct Entry {
        QStringList columns;
        std::optional<RowStatement> statement;
    };
    const RowStatement &made(SqlConnection &connection, const QString &table, Entry &entry);

    QHash<QString, Entry> m_byTable;
    TakenId m_takenId = TakenId::Fails;
};
// The same as insertRow, with the statement from `statements`.
void insertRow(SqlConnection &connection, const QString &table, const LocalRow &row, InsertStatements &statements);

// Whether a failure is the row's own: a value the table refuses (a constraint, a type,
// an object); any other failure (disk full, I/O) is not.
bool isSyncRowFault(const std::exception &error);

// Runs `work` under a savepoint. When it fails because of the row itself (a value the
// table refuses: a constraint, a type, an object), its writes are undone and the error's
// text is returned; any other failure (disk full, I/O) is passed on. None on success.
std::optional<QString> runUnderSavepoint(SqlConnection &connection, const std::function<void()> &work);

} // namespace kelmor
