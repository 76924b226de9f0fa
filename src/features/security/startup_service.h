#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kelmor {

class LocalAccessRepository;
class SyncConfigStore;
class SyncSessionGate;

enum class StartupOutcome { Dashboard, AuthWelcome, ChangePassword, Error };

struct StartupResult {
    StartupOutcome outcome;
    std::optional<QString> code; // only an error carries one

    // The location the splash goes to.
    QString location() const;
};

// One start-up failure for the journal.
struct StartupFailure {
    QString action;            // "database_init" or "session_check"
    QString code;              // the start-up code, shown as the user message
    QString technicalMessage;  // the error's text
};

// The check that the splash runs before any other screen: wait for the database, then
// ask the session gate.
class StartupService {
public:
    // Journals one failure; must not throw. Bound by the caller's own time limit.
    using Journal = std::function<QCoro::Task<>(StartupFailure)>;

    StartupService(LocalAccessRepository &localAccess, SyncConfigStore &store, SyncSessionGate &gate, Journal journal);

    // Never fails.
    QCoro::Task<StartupResult> run();

    // How long a journal write may hold the outcome back (it may wait for the same
    // stuck database open that timed out).
    void setJournalLimit(std::chrono::milliseconds limit) { m_journalLimit = limit; }

private:
    QCoro::Task<> log(StartupFailure failure);

    LocalAccessRepository &m_localAccess;
    SyncConfigStore &m_store;
    SyncSessionGate &m_gate;
    Journal m_journal;
    std::chrono::milliseconds m_journalLimit{3000};
};

} // namespace kelmor
