#include "features/sync/application/sync_journal.h"

#include "core/diagnostics/error_log_service.h"

namespace kelmor {

QCoro::Task<> journalSyncProblem(ErrorLogService *journal, QString action, QString text)
{
    if (!journal)
        co_return;
    ErrorLogRequest request;
    request.category = QStringLiteral("sync");
    request.action = std::move(action);
    request.error = std::move(text);
    try {
        auto logging = journal->log(std::move(request));
        co_await std::move(logging);
    } catch (const std::exception &) {
        // Journal writes never fail their caller.
    }
}

} // namespace kelmor
