/*
 * Journals failures of user actions and picks the message key for a failed save. `reportSaveError`
 * starts `logError` as a detached task, so the key is returned without waiting for the journal.
 */
#include "core/diagnostics/error_reporting.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"
#include "core/diagnostics/user_friendly_error_service.h"

namespace kelmor {

ErrorReporting::ErrorReporting(ErrorLogService &log) : m_log(log)
{
}

QCoro::Task<> ErrorReporting::logError(QString error, std::optional<QString> stackTrace, std::optional<QString> action,
                                       std::optional<QString> screen)
{
    // The level is not set, so the entry keeps the request's default, "error".
    ErrorLogRequest request;
    request.action = std::move(action);
    request.category = QString::fromLatin1(error_category::kUi);
    request.error = std::move(error);
    request.stackTrace = std::move(stackTrace);
    request.screen = std::move(screen);
    try {
        auto write = m_log.log(std::move(request));
        co_await std::move(write);
    } catch (...) {
        // A journal failure must not change what the user sees.
    }
}

QString ErrorReporting::reportSaveError(const QString &error, const std::optional<QString> &stackTrace,
                                        const QString &action, const QString &fallbackKey, const QString &screen)
{
    runDetached(logError(error, stackTrace, action, screen));
    // Only the storage key is let through; any other result, such as "record_deleted", gives way
    // to `fallbackKey`.
    const QString key = UserFriendlyErrorService().messageKey(error);
    return key == QLatin1String("not_enough_storage") ? key : fallbackKey;
}

} // namespace kelmor
