/*
 * Maps each sync mode to its stored string and back, with SmartAuto as the fallback both ways.
 */
#include "features/sync/domain/sync_mode.h"

namespace kelmor {

QString syncModeStorage(SyncMode mode)
{
    switch (mode) {
    case SyncMode::WifiOnly:
        return QStringLiteral("wifi_only");
    case SyncMode::Interval:
        return QStringLiteral("interval");
    case SyncMode::Manual:
        return QStringLiteral("manual");
    case SyncMode::SmartAuto:
        break;
    }
    return QStringLiteral("smart_auto");
}

SyncMode syncModeFromStorage(const std::optional<QString> &text)
{
    // Compares against syncModeStorage, so the strings are spelled once. A mode left out of this
    // list would read back as SmartAuto.
    for (SyncMode mode : {SyncMode::SmartAuto, SyncMode::WifiOnly, SyncMode::Interval, SyncMode::Manual}) {
        if (text && *text == syncModeStorage(mode))
            return mode;
    }
    return SyncMode::SmartAuto;
}

} // namespace kelmor
