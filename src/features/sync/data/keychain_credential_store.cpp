#include "features/sync/data/keychain_credential_store.h"

#include <QLoggingCategory>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcKeychain, "kelmor.keychain")

// Starts a job and waits for it at most `limit`. A job that does not answer is left to
// delete itself whenever it finishes. Returns false on time-out.
QCoro::Task<bool> finishedWithin(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    auto waiting = qCoro(job, &QKeychain::Job::finished, limit);
    const auto finished = co_await std::move(waiting);
    if (!finished.has_value()) {
        if (guard) {
            QObject::connect(guard.data(), &QKeychain::Job::finished, guard.data(), &QObject::deleteLater);
        }
        co_return false;
    }
    co_return true;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeLimit,
                                                 QObject *parent)
    : CredentialStore(parent), m_service(std::move(service)), m_timeLimit(timeLimit)
{
}

void KeychainCredentialStore::markUnavailable(const QString &reason)
{
    if (!m_available)
        return;
    m_available = false;
    // The reason names the failure only, never a secret.
    qCWarning(lcKeychain) << "Credential store unavailable, keeping the sign-in in memory:" << reason;
    Q_EMIT persistenceUnavailable();
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    if (!m_available) {
        auto reading = m_memory.read(key);
        std::optional<QString> value = co_await std::move(reading);
        co_return value;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto waiting = finishedWithin(job, m_timeLimit);
    const bool finished = co_await std::move(waiting);
    std::optional<QString> value;
    if (!finished) {
        markUnavailable(QStringLiteral("no answer"));
        value = m_memory.value(key);
    } else if (job->error() == QKeychain::NoError) {
        value = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        value = std::nullopt;
    } else {
        markUnavailable(job->errorString());
        value = m_memory.value(key);
    }
    if (finished)
        job->deleteLater();
    co_return value;
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    if (!m_available) {
        m_memory.set(key, value);
        co_return;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    auto waiting = finishedWithin(job, m_timeLimit);
    const bool finished = co_await std::move(waiting);
    if (!finished) {
        markUnavailable(QStringLiteral("no answer"));
        m_memory.set(key, value);
        co_return;
    }
    if (job->error() != QKeychain::NoError) {
        markUnavailable(job->errorString());
        m_memory.set(key, value);
    }
    job->deleteLater();
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto forgetting = m_memory.remove(key);
    co_await std::move(forgetting);
    if (!m_available)
        co_return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    auto waiting = finishedWithin(job, m_timeLimit);
    const bool finished = co_await std::move(waiting);
    if (!finished) {
        markUnavailable(QStringLiteral("no answer"));
        co_return;
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        markUnavailable(job->errorString());
    job->deleteLater();
}

} // namespace kelmor
