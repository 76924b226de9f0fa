#include "features/dashboard/application/sync_banner_status.h"

namespace kelmor {

SyncBannerStatus syncBannerStatus(std::optional<bool> setUp, const SyncState &state, qint64 waiting)
{
    using Headline = SyncBannerStatus::Headline;
    if (setUp == false)
        return {Headline::NotSetUp, waiting, false};
    // A run under way keeps the last run's outcome, so the banner does not flicker with it.
    if (state.lastRun == SyncRunOutcome::Failed)
        return {Headline::LastRunFailed, waiting, state.serviceUnreachable};
    if (waiting > 0)
        return {Headline::Waiting, waiting, false};
    // Nothing waits to be sent, but until a run has ended well the server may hold what
    // this device lacks, and without a known session nothing is synchronised at all.
    if (setUp == true && state.lastRun == SyncRunOutcome::Succeeded)
        return {Headline::AllSynced, 0, false};
    return {Headline::None, 0, false};
}

} // namespace kelmor
