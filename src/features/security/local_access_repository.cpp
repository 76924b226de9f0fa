/*
 * Waits for the database to open within a limit and turns an overrun or an error into a
 * LocalAccessException whose code tells the two apart. The result is gathered in locals inside the
 * try block and judged after it.
 */
#include "features/security/local_access_repository.h"

#include "core/common/await_within.h"
#include "core/database/app_database.h"

namespace kelmor {

LocalAccessException::LocalAccessException(QString code, QString causeText, std::exception_ptr cause)
    : std::runtime_error(QStringLiteral("LocalAccessException(%1: %2)").arg(code, causeText).toStdString()),
      m_code(std::move(code)), m_cause(std::move(cause))
{
}

QCoro::Task<> LocalAccessRepository::ensureDatabaseReady()
{
    bool inTime = false;
    QString failure;
    std::exception_ptr cause;
    try {
        auto waiting = awaitWithin(m_database.instance(), m_limit);
        inTime = co_await std::move(waiting);
    } catch (const LocalAccessException &) {
        throw;
    } catch (const std::exception &error) {
        cause = std::current_exception();
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        cause = std::current_exception();
        failure = QStringLiteral("unknown error");
    }
    // Tested before the timeout: a caught error leaves inTime false too, so in the other order it
    // would be reported as DATABASE_TIMEOUT.
    if (cause)
        throw LocalAccessException(QStringLiteral("DATABASE_FAILED"), failure, cause);
    if (!inTime) {
        // The limit is in milliseconds: 25000 reads "after 25 s".
        throw LocalAccessException(
            QStringLiteral("DATABASE_TIMEOUT"),
            QStringLiteral("TimeoutException after %1 s: the database did not open").arg(m_limit.count() / 1000.0));
    }
}

} // namespace kelmor
