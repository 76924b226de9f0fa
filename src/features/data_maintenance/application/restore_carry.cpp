#include "features/data_maintenance/application/restore_carry.h"

#include "core/common/off_loop.h"
#include "core/database/app_database.h"
#include "core/database/database_exception.h"
#include "core/database/sql_connection.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <utility>

namespace kelmor {
namespace {

CarriedState readStateAt(const QString &path)
{
    // Read as the file stands, with its log; no schema step runs on it.
    const std::unique_ptr<SqlConnection> connection = SqlConnection::open(path);
    return connection->transaction(
        [&connection] {
            return CarriedState{reachedDocumentCounters(*connection), SyncConfigStore::readSessionIn(*connection)};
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
            if (state)
                raiseDocumentCounters(c, state->numbers, QDateTime::currentDateTime());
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
