/*
 * Both ways of journalling a sync problem build their entry with the same helper, so the entries
 * differ only in how they are written and how failures travel.
 */
#include "features/sync/application/sync_journal.h"

#include "core/diagnostics/error_log_service.h"

namespace kelmor {
namespace {

ErrorLogRequest syncProblemRequest(const QString &action, const QString &text)
{
    ErrorLogRequest request;
    request.category = QStringLiteral("sync");
    request.action = action;
    request.error = text;
    return request;
}

} // namespace

// The strings are taken by value: the coroutine frame owns them, so a caller's temporaries may die
// before the task is awaited.
QCoro::Task<> journalSyncProblem(ErrorLogService *journal, QString action, QString text)
{
    if (!journal)
        co_return;
    // Building the request inside the `try` keeps its exceptions from the caller too.
    try {
        auto logging = journal->log(syncProblemRequest(action, text));
        co_await std::move(logging);
    } catch (const std::exception &) {
        // Journal writes never fail their caller.
    }
}

void journalSyncProblemIn(SqlConnection &connection, const QString &action, const QString &text)
{
    // Called on the class, so no journal object is needed; nothing is caught here.
    ErrorLogService::logIn(connection, syncProblemRequest(action, text));
}

} // namespace kelmor
