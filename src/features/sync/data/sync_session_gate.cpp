/*
 * Fills and drops the two cached answers. refresh assigns both after its last await, so listeners
 * to changed never see a half-updated pair.
 */
#include "features/sync/data/sync_session_gate.h"

#include "features/sync/data/sync_config_store.h"

namespace kelmor {

QCoro::Task<> SyncSessionGate::refresh(SyncConfigStore &store)
{
    auto readingToken = store.accessToken();
    const std::optional<QString> token = co_await std::move(readingToken);
    auto readingUrl = store.baseUrl();
    const std::optional<QString> url = co_await std::move(readingUrl);
    auto readingFlag = store.mustChangePassword();
    const bool mustChange = co_await std::move(readingFlag);
    m_hasSession = token.has_value() && url.has_value();
    m_mustChangePassword = mustChange;
    Q_EMIT changed();
}

void SyncSessionGate::clear()
{
    // Back to none, not false: after a clear the answers are undetermined until the next refresh.
    m_hasSession.reset();
    m_mustChangePassword.reset();
    Q_EMIT changed();
}

} // namespace kelmor
