/*
 * Reads, writes and deletes secrets through QtKeychain jobs, with a copy in memory to fall back
 * on. The three public operations build a job and pass it to `call`, which waits through
 * `finishedWithin` and turns the result into an `Answer`. The first error or time-out clears
 * `m_available`; nothing here sets it again, so later reads skip the system store.
 */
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
    // QtKeychain jobs delete themselves after finishing by default; `call` still needs this one
    // for its error and text.
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    job->start();
    auto waiting = qCoro(job, &QKeychain::Job::finished, limit);
    const auto finished = co_await std::move(waiting);
    if (!finished.has_value()) {
        if (guard) {
            // With auto-delete off, this connection is what frees a job that finishes late.
            QObject::connect(guard.data(), &QKeychain::Job::finished, guard.data(), &QObject::deleteLater);
        }
        co_return false;
    }
    co_return true;
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeLimit, QObject *parent)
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

QCoro::Task<KeychainCredentialStore::Answer> KeychainCredentialStore::call(QKeychain::Job *job, QString key)
{
    // Without this, QtKeychain may store the secret unencrypted when no secure backend is
    // available.
    job->setInsecureFallback(false);
    job->setKey(key);
    auto waiting = finishedWithin(job, m_timeLimit);
    const bool finished = co_await std::move(waiting);
    Answer answer;
    if (!finished) {
        // The job deletes itself whenever it does finish.
        markUnavailable(QStringLiteral("no answer"));
        co_return answer;
    }
    // A missing entry is a valid answer: removing an absent key reports true, and reading one
    // gives nullopt without consulting memory.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
        answer.reached = true;
        answer.found = job->error() == QKeychain::NoError;
        if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(job))
            answer.text = reading->textData();
    } else {
        markUnavailable(job->errorString());
    }
    job->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    if (m_available) {
        auto calling = call(new QKeychain::ReadPasswordJob(m_service), key);
        const Answer answer = co_await std::move(calling);
        if (answer.reached)
            co_return answer.found ? std::optional<QString>(answer.text) : std::nullopt;
    }
    // Also reached when the call just above failed, so that same read still finds a secret written
    // in this run.
    co_return m_memory.value(key);
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString value)
{
    // Stored before the wait, so the secret is readable from memory even if the system store
    // fails.
    m_memory.set(key, value);
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    auto calling = call(job, key);
    const Answer answer = co_await std::move(calling);
    co_return answer.reached;
}

QCoro::Task<bool> KeychainCredentialStore::remove(QString key)
{
    // Memory goes first, so a read after a failed removal cannot bring the secret back.
    auto forgetting = m_memory.remove(key);
    co_await std::move(forgetting);
    auto calling = call(new QKeychain::DeletePasswordJob(m_service), key);
    const Answer answer = co_await std::move(calling);
    co_return answer.reached;
}

} // namespace kelmor
