/*
 * Decides from its arguments alone, refusing case by case, whether an automatic run may start.
 */
#include "features/sync/application/auto_sync_policy.h"

namespace kelmor {

bool AutoSyncPolicy::shouldSync(bool online, bool onWifi, SyncMode mode, SyncTrigger trigger)
{
    if (mode == SyncMode::Manual || !online)
        return false;
    // Interval mode still admits the other triggers.
    if (trigger == SyncTrigger::IntervalTimer && mode != SyncMode::Interval)
        return false;
    return mode != SyncMode::WifiOnly || onWifi;
}

} // namespace kelmor
