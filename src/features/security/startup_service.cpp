/*
 * Runs the start-up check in two steps, the database and then the session gate, and maps the
 * result to a location. A failure in either step is journaled and ends the check with its own
 * code, so the gate is not refreshed before the database is open. Only when both succeed do the
 * gate's flags choose between sign-in, password change and dashboard.
 */
#include "features/security/startup_service.h"

#include "core/common/await_within.h"
#include "features/security/local_access_repository.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"

#include <QUrlQuery>

namespace kelmor {

QString StartupResult::location() const
{
    switch (outcome) {
    case StartupOutcome::Dashboard:
        return QStringLiteral("/dashboard");
    case StartupOutcome::AuthWelcome:
        return QStringLiteral("/auth/welcome");
    case StartupOutcome::ChangePassword:
        return QStringLiteral("/auth/change-password");
    case StartupOutcome::Error:
        break;
    }
    // A missing or empty code becomes STARTUP_FAILED. Encoding keeps the code a single query
    // value: "A&B" is sent as "A%26B".
    const QString value = code.value_or(QString()).isEmpty() ? QStringLiteral("STARTUP_FAILED") : *code;
    return QStringLiteral("/startup-error?code=") + QString::fromUtf8(QUrl::toPercentEncoding(value));
}

StartupService::StartupService(LocalAccessRepository &localAccess, SyncConfigStore &store, SyncSessionGate &gate,
                               Journal journal)
    : m_localAccess(localAccess), m_store(store), m_gate(gate), m_journal(std::move(journal))
{
}

// Holds the caller back for at most the journal limit. The result of the wait is ignored, so a
// write that overruns is treated like a finished one.
QCoro::Task<> StartupService::log(StartupFailure failure)
{
    if (!m_journal)
        co_return;
    try {
        auto writing = awaitWithin(m_journal(failure), m_journalLimit);
        co_await std::move(writing);
    } catch (...) {
        // A journal failure never changes the start-up outcome.
    }
}

QCoro::Task<StartupResult> StartupService::run()
{
    // Carries the failure out of the catch blocks, because C++ does not allow co_await inside a
    // handler and journaling has to wait.
    std::optional<StartupFailure> failure;
    try {
        auto waiting = m_localAccess.ensureDatabaseReady();
        co_await std::move(waiting);
    } catch (const LocalAccessException &error) {
        // This handler must precede the one for std::exception, its base class, or a timeout would
        // be reported as STARTUP_DB_FAILED.
        const QString code = error.code() == QLatin1String("DATABASE_TIMEOUT") ? QStringLiteral("STARTUP_DB_TIMEOUT")
                                                                                : QStringLiteral("STARTUP_DB_FAILED");
        failure = StartupFailure{QStringLiteral("database_init"), code, QString::fromUtf8(error.what())};
    } catch (const std::exception &error) {
        failure = StartupFailure{QStringLiteral("database_init"), QStringLiteral("STARTUP_DB_FAILED"),
                                 QString::fromUtf8(error.what())};
    }
    if (failure) {
        auto logging = log(*failure);
        co_await std::move(logging);
        co_return StartupResult{StartupOutcome::Error, failure->code};
    }

    try {
        auto refreshing = m_gate.refresh(m_store);
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        failure = StartupFailure{QStringLiteral("session_check"), QStringLiteral("STARTUP_SESSION_FAILED"),
                                 QString::fromUtf8(error.what())};
    }
    if (failure) {
        auto logging = log(*failure);
        co_await std::move(logging);
        co_return StartupResult{StartupOutcome::Error, failure->code};
    }
    // The session is tested first, and an unknown flag counts as none, which leads to sign-in. An
    // unknown password flag counts as no change needed.
    if (!m_gate.hasSession().value_or(false))
        co_return StartupResult{StartupOutcome::AuthWelcome, std::nullopt};
    if (m_gate.mustChangePassword().value_or(false))
        co_return StartupResult{StartupOutcome::ChangePassword, std::nullopt};
    co_return StartupResult{StartupOutcome::Dashboard, std::nullopt};
}

} // namespace kelmor
