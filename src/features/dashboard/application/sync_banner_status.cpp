#include "features/dashboard/application/sync_banner_status.h"

namespace kelmor {

SyncBannerStatus syncBannerStatus(std::optional<bool> setUp, const SyncState &state, qint64 waiting)
{
    using Headline = SyncBannerStatus::Headline;
    // A failed run is told whatever the set-up: the run (or the binding on its own) that
    // binds a signed-in account to its company may be the one refused, and no company is
    // stored then. A sign-in and a sign-out forget the last run. A run under way keeps the
    // last run's outcome, so the banner does not flicker with it.
    if (state.lastRun == SyncRunOutcome::Failed)
        return {Headline::LastRunFailed, waiting, state.serviceUnreachable};
    if (setUp == false)
        return {Headline::NotSetUp, waiting, false};
    // The server may hold what the restored data lack, whatever waits to be sent.
    if (state.restoredBehind)
        return {Headline::Restored, waiting, false};
    if (waiting > 0)
        return {Headline::Waiting, waiting, false};
    // Nothing waits to be sent, but until a run has ended well the server may hold what
    // this device lacks, and without a known session nothing is synchronised at all.
    if (setUp == true && state.lastRun == SyncRunOutcome::Succeeded)
        return {Headline::AllSynced, 0, false};
    return {Headline::None, 0, false};
}

} // namespace kelmor
