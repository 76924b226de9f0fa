#pragma once

#include "features/sync/data/credential_store.h"

#include <chrono>

namespace QKeychain {
class Job;
}

namespace kelmor {

// The system credential store through QtKeychain. Every call has a time limit: an error
// or no answer marks the store unavailable for the rest of the run and emits
// `persistenceUnavailable` once. From then on reads answer from memory only, but writes
// and removals still try the system store (one slow answer at start-up must not leave an
// old token behind after a sign-out) and report whether it took them. Secrets written in
// this run are also kept in memory (never in a file or a setting), so a store that fails
// later still answers with them.
class KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    explicit KeychainCredentialStore(QString service, std::chrono::milliseconds timeLimit = std::chrono::seconds(4),
                                     QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    bool isAvailable() const { return m_available; }

private:
    // What one call of the system store came to.
    struct Answer {
        bool reached = false; // answered in time, with success or "not found"
        bool found = false;
        QString text; // the secret, for a read that found one
    };

    // Runs `job` for `key` within the time limit; anything but success or "not found"
    // marks the store unavailable. Takes the job over.
    QCoro::Task<Answer> call(QKeychain::Job *job, QString key);
    void markUnavailable(const QString &reason);

    QString m_service;
    std::chrono::milliseconds m_timeLimit;
    bool m_available = true;
    InMemoryCredentialStore m_memory;
};

} // namespace kelmor
