#pragma once

#include "features/sync/application/sync_state.h"

#include <QtGlobal>

#include <optional>

namespace kelmor {

// What the dashboard's synchronisation banner says. A run of this session that failed is
// told first, whatever else is known; "offlineMode" stands alone only while no run failed
// and synchronisation is not set up. Restored data no run has brought up to date are told
// before what waits. It claims that everything is synchronised only when it knows so:
// synchronisation is set up, the last run ended well and nothing waits to be sent.
struct SyncBannerStatus {
    enum class Headline {
        None,          // nothing known to say: no banner
        NotSetUp,      // "offlineMode" alone: there is no session with a company, and no run failed
        LastRunFailed, // the last run or binding was refused or did not reach the server, set up or not
        Restored,      // a restore replaced the data and no run has ended well on them yet
        Waiting,       // records wait to be sent
        AllSynced,
    };

    Headline headline = Headline::None;
    // The records that wait to be sent; told under a failure when above 0.
    qint64 waiting = 0;
    // The last run could not reach the server: "offlineMode" stands beside the failure.
    bool offline = false;

    bool operator==(const SyncBannerStatus &) const = default;
};

// `setUp`: whether a session with a company is stored, none while unknown (not read yet,
// or the read failed); `state`: the sync controller's; `waiting`: the records in the
// outbox.
SyncBannerStatus syncBannerStatus(std::optional<bool> setUp, const SyncState &state, qint64 waiting);

} // namespace kelmor
