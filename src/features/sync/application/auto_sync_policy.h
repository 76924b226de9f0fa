#pragma once

#include "features/sync/domain/sync_mode.h"

#include <QMetaType>

namespace kelmor {

// What asks for an automatic run.
enum class SyncTrigger { AppResume, NetworkRegained, DocumentCompleted, IntervalTimer, DataRestored };

// Whether the user's sync mode and the present connection allow an automatic run for
// a trigger: never in manual mode, only with a connection, periodic runs only in
// interval mode, and in Wi-Fi-only mode only on Wi-Fi or Ethernet.
struct AutoSyncPolicy {
    static bool shouldSync(bool online, bool onWifi, SyncMode mode, SyncTrigger trigger);
};

} // namespace kelmor

Q_DECLARE_METATYPE(kelmor::SyncTrigger)
