#pragma once

#include "features/sync/data/sync_api_client.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace kelmor {

class SyncConfigStore;

// No server address or no access token is stored.
class SyncNotConfigured : public std::runtime_error {
public:
    SyncNotConfigured() : std::runtime_error("Sync is not configured (missing server URL or token)") {}
};

// A client for the stored server address with the stored access token; throws
// SyncNotConfigured when either is missing.
QCoro::Task<SyncApiClient> buildSyncApiClient(SyncConfigStore &store);

} // namespace kelmor
