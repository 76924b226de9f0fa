#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class BackupService;
class DemoDataService;
class DiagnosticsService;
class RestoreService;

// What the care of the local data offers the settings and the support tools above it;
// the composition root (src/app) gives each provider its factory.
struct DataMaintenanceProviders {
    Provider<BackupService> backupServiceProvider;
    // Waits for a running sync cycle and keeps the next ones waiting while it runs; the
    // device signs out when the restored data belong to another account.
    Provider<RestoreService> restoreServiceProvider;
    // Writes and removes the demo set.
    Provider<DemoDataService> demoDataServiceProvider;
    // The diagnostics report and its JSON export.
    Provider<DiagnosticsService> diagnosticsServiceProvider;
};

} // namespace kelmor
