#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// Thrown when the protected credential store cannot be reached.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's protected storage for secrets (the sync access token).
class CredentialStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CredentialStore() override = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Answers true when the secret is kept beyond this run; false when it could only be
    // kept in memory (whatever the store held before may still be there).
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // Answers true when the store confirmed the secret gone (or never had it); false
    // when it may still hold it. The copy of this run is gone either way.
    virtual QCoro::Task<bool> remove(QString key) = 0;

Q_SIGNALS:
    // Emitted once per run when secrets can only be kept in memory: a sign-in will not
    // be remembered after a restart.
    void persistenceUnavailable();
};

// Keeps secrets in memory for this run only. Used by tests, and as the fallback of the
// system store when that store does not answer.
class InMemoryCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    using CredentialStore::CredentialStore;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    std::optional<QString> value(const QString &key) const;
    void set(const QString &key, const QString &value) { m_values.insert(key, value); }

private:
    QHash<QString, QString> m_values;
};

} // namespace kelmor
