#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class LocalAccessRepository;
class StartupService;

// What the start-up check offers; the composition root (src/app) gives each provider its
// factory.
struct SecurityProviders {
    // The first database request of the start-up check.
    Provider<LocalAccessRepository> localAccessRepositoryProvider;
    Provider<StartupService> startupServiceProvider;
};

} // namespace kelmor
