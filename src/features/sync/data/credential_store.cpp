#include "features/sync/data/credential_store.h"

namespace kelmor {

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key)
{
    co_return value(key);
}

// This store is all there is: what it holds is all that could outlive the call.
QCoro::Task<bool> InMemoryCredentialStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> InMemoryCredentialStore::remove(QString key)
{
    m_values.remove(key);
    co_return true;
}

std::optional<QString> InMemoryCredentialStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kelmor
