#include "features/sync/application/sync_service.h"

#include "features/sync/data/sync_config_store.h"

namespace kelmor {

QCoro::Task<SyncApiClient> buildSyncApiClient(SyncConfigStore &store)
{
    auto readingUrl = store.baseUrl();
    const std::optional<QString> baseUrl = co_await readingUrl;
    auto readingToken = store.accessToken();
    const std::optional<QString> token = co_await readingToken;
    if (!baseUrl || baseUrl->isEmpty() || !token || token->isEmpty())
        throw SyncNotConfigured();
    co_return SyncApiClient(*baseUrl, *token);
}

} // namespace kelmor
