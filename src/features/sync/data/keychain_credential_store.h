#pragma once

#include "features/sync/data/credential_store.h"

#include <chrono>

namespace kelmor {

// The system credential store through QtKeychain. Every call has a time limit: an error
// or no answer marks the store unavailable for the rest of the run, and from then on
// secrets live in memory only (never in a file or a setting), and
// `persistenceUnavailable` is emitted once.
class KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    explicit KeychainCredentialStore(QString service, std::chrono::milliseconds timeLimit = std::chrono::seconds(4),
                                     QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool isAvailable() const { return m_available; }

private:
    void markUnavailable(const QString &reason);

    QString m_service;
    std::chrono::milliseconds m_timeLimit;
    bool m_available = true;
    InMemoryCredentialStore m_memory;
};

} // namespace kelmor
