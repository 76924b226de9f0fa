/*
 * Writes, lists, exports and clears the rows of `error_logs` through the AppDatabase. `log` runs
 * `logIn` in a transaction of its own, while a caller that already has one can use `logIn`
 * directly. `logWithin` starts `log` as a detached task and races it against a timer; both share a
 * BoundedWrite, whose first outcome wins. `exportLog` builds its document from what `list`
 * returns.
 */
#include "core/diagnostics/error_log_service.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/diagnostics/detached_task.h"
#include "core/storage/json_export.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <memory>
#include <stdexcept>

namespace kelmor {
namespace {

// An absent value becomes an invalid QVariant, not an empty string, so that the two stay distinct.
QVariant nullable(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The outcome of a bounded write: settled once, by the write or by the time-out,
// whichever comes first. Lives on the caller's thread only.
struct BoundedWrite {
    QPromise<std::optional<ErrorLogEntry>> promise;
    bool settled = false;

    void settle(std::optional<ErrorLogEntry> entry)
    {
        // The loser of the race ends here. With a limit of 2000 ms and a write that takes 2500 ms,
        // the timer has settled with nothing and the late entry is dropped, although its row is in
        // the table.
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(entry));
        promise.finish();
    }
};

// The state is shared, so it outlives a caller that timed out; the service is a plain pointer and
// must live until the write ends.
QCoro::Task<> writeAndSettle(ErrorLogService *service, ErrorLogRequest request, std::shared_ptr<BoundedWrite> state)
{
    try {
        auto write = service->log(std::move(request));
        ErrorLogEntry entry = co_await std::move(write);
        state->settle(std::move(entry));
    } catch (...) {
        // A failed write settles at once, so the caller does not wait for the timer.
        state->settle(std::nullopt);
    }
}

} // namespace

ErrorLogService::ErrorLogService(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<ErrorLogEntry> ErrorLogService::log(ErrorLogRequest request)
{
    auto ready = m_database.instance();
    co_await std::move(ready);
    // Insert and trim commit together: a failure leaves the journal as it was and reaches
    // the caller, never half of the write.
    auto write = m_database.transaction([request](SqlConnection &c) { return logIn(c, request); });
    ErrorLogEntry entry = co_await std::move(write);
    co_return entry;
}

// Fills the entry first and inserts those same values, so the returned entry needs no reading
// back. The request's `error` becomes `technical_message`; a request has no document or extra
// data, hence the two literal NULLs.
ErrorLogEntry ErrorLogService::logIn(SqlConnection &connection, const ErrorLogRequest &request)
{
    ErrorLogEntry entry;
    entry.id = newUuidV4();
    entry.createdAt = localNow();
    entry.level = request.level;
    entry.category = request.category;
    entry.screen = request.screen;
    entry.action = request.action;
    entry.userMessage = request.userMessage;
    entry.technicalMessage = request.error;
    entry.stackTrace = request.stackTrace;
    connection.execute(QStringLiteral("INSERT INTO error_logs (id, created_at, level, category, screen, action, "
                                      "user_message, technical_message, stack_trace, document_id, extra_json) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL)"),
                       {entry.id, toLocalIso(entry.createdAt), entry.level, entry.category, nullable(entry.screen),
                        nullable(entry.action), nullable(entry.userMessage), nullable(entry.technicalMessage),
                        nullable(entry.stackTrace)});
    // Trimming on each insert keeps the table bounded: with 300 rows present, the insert makes 301
    // and this deletes the oldest one.
    connection.execute(QStringLiteral("DELETE FROM error_logs WHERE id NOT IN "
                                      "(SELECT id FROM error_logs ORDER BY created_at DESC LIMIT ?)"),
                       {kMaxEntries});
    return entry;
}

QCoro::Task<std::optional<ErrorLogEntry>> ErrorLogService::logWithin(ErrorLogRequest request,
                                                                     std::chrono::milliseconds limit)
{
    auto state = std::make_shared<BoundedWrite>();
    state->promise.start();
    QFuture<std::optional<ErrorLogEntry>> outcome = state->promise.future();
    // The timer starts before the write, because a coroutine runs at once up to its first
    // suspension and that part should count towards the limit. The lambda keeps the state alive if
    // the write settles first.
    QTimer::singleShot(limit, [state] { state->settle(std::nullopt); });
    // Detached, so that a time-out ends only the waiting and does not cancel the write.
    runDetached(writeAndSettle(this, std::move(request), state));
    std::optional<ErrorLogEntry> entry = co_await outcome;
    co_return entry;
}

QCoro::Task<std::vector<ErrorLogEntry>> ErrorLogService::list(int limit)
{
    auto query = m_database.run([limit](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT id, created_at, level, category, screen, action, user_message, "
                                      "technical_message, stack_trace, document_id, extra_json "
                                      "FROM error_logs ORDER BY created_at DESC LIMIT ?"),
                       {limit});
    });
    const std::vector<SqlRow> rows = co_await std::move(query);
    std::vector<ErrorLogEntry> entries;
    entries.reserve(rows.size());
    // One row that `fromMap` refuses makes the whole listing throw, and with it an export.
    for (const SqlRow &row : rows)
        entries.push_back(ErrorLogEntry::fromMap(row));
    co_return entries;
}

QCoro::Task<QString> ErrorLogService::exportLog()
{
    // Asks for the full bound of 300, since the default of 200 would leave out the older entries
    // of a full journal.
    auto listing = list(kMaxEntries);
    const std::vector<ErrorLogEntry> entries = co_await std::move(listing);

    const QDateTime now = localNow();
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["app"] = "Kelmor";
    document["created_at"] = toLocalIso(now).toStdString();
    document["entries_count"] = entries.size();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ErrorLogEntry &entry : entries)
        list.push_back(entry.toJson(true));
    document["entries"] = std::move(list);
    // Gets the same `now` as the document's `created_at`, so the two cannot differ.
    const QString path = writeJsonExport(QStringLiteral("diagnostics"), QStringLiteral("error_log"), now, document);
    co_return path;
}

QCoro::Task<> ErrorLogService::clear()
{
    auto wipe = m_database.run([](SqlConnection &c) { c.execute(QStringLiteral("DELETE FROM error_logs")); });
    co_await std::move(wipe);
}

} // namespace kelmor
