#include "features/data_maintenance/application/restore_carry.h"

#include "core/common/off_loop.h"
#include "core/database/app_database.h"
#include "core/database/database_exception.h"
#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <utility>

namespace kelmor {
namespace {

// The rows of the synchronised tables whose last change here the server took.
QSet<QString> sentRowsIn(SqlConnection &connection)
{
    QSet<QString> sent;
    for (const QString &table : syncedTables()) {
        if (!connection.hasColumn(table, QStringLiteral("server_rev")) || !connection.hasColumn(table, QStringLiteral("dirty")))
            continue;
        connection.forEachRow(QStringLiteral("SELECT id FROM %1 WHERE server_rev IS NOT NULL AND dirty = 0").arg(table), {},
                              [&sent, &table](const SqlRowView &row) {
                                  sent.insert(table + QLatin1Char('|') + row.text(0));
                              });
    }
    return sent;
}

// The backup's unsent changes of rows the server has taken a later change of from this
// device go: what left the device is not sent back in an older form.
void forgetSentChangesIn(SqlConnection &connection, const QSet<QString> &sentRows)
{
    if (sentRows.isEmpty())
        return;
    for (const SqlRow &entry : connection.query(QStringLiteral("SELECT entity_table, entity_id FROM sync_outbox"))) {
        const QString table = entry.text(QStringLiteral("entity_table"));
        const QString id = entry.text(QStringLiteral("entity_id"));
        if (!isSyncedTable(table) || !sentRows.contains(table + QLatin1Char('|') + id))
            continue;
        connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"), {table, id});
        connection.execute(QStringLiteral("UPDATE %1 SET dirty = 0 WHERE id = ?").arg(table), {id});
    }
}

CarriedState readStateAt(const QString &path)
{
    // Read as the file stands, with its log; no schema step runs on it.
    const std::unique_ptr<SqlConnection> connection = SqlConnection::open(path);
    return connection->transaction(
        [&connection] {
            return CarriedState{reachedDocumentCounters(*connection), SyncConfigStore::readSessionIn(*connection),
                                sentRowsIn(*connection)};
        },
        "BEGIN");
}

} // namespace

QCoro::Task<CarriedState> readCarriedState(QString path)
{
    // Read without creating a database where none is: then the device had given nothing.
    auto reading = runOffLoop(
        [](const QString &file) { return QFileInfo::exists(file) ? readStateAt(file) : CarriedState{}; }, path);
    CarriedState state = co_await std::move(reading);
    co_return state;
}

QCoro::Task<bool> carryStateInto(QString path, std::optional<CarriedState> state)
{
    AppDatabase database(AppDatabase::Options{path, {}, {}, {}});
    std::exception_ptr failure;
    bool sessionGoesOn = false;
    try {
        auto carrying = database.transaction([state](SqlConnection &c) {
            if (state) {
                raiseDocumentCounters(c, state->numbers, QDateTime::currentDateTime());
                forgetSentChangesIn(c, state->sentRows);
            }
            return SyncConfigStore::carrySessionIn(c, state ? std::optional(state->session) : std::nullopt);
        });
        sessionGoesOn = co_await std::move(carrying);
        // Only the file takes the database's place: nothing may stay behind in its log.
        auto leavingLog = database.run([](SqlConnection &c) {
            if (c.scalar(QStringLiteral("PRAGMA journal_mode = DELETE")).toString() != QLatin1String("delete"))
                throw DatabaseException(QStringLiteral("Cannot write the restored database out of its log"));
        });
        co_await std::move(leavingLog);
    } catch (...) {
        failure = std::current_exception();
    }
    auto closing = database.close();
    co_await std::move(closing);
    if (failure)
        std::rethrow_exception(failure);
    co_return sessionGoesOn;
}

} // namespace kelmor
