#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// When the application synchronises by itself.
enum class SyncMode { SmartAuto, WifiOnly, Interval, Manual };

QString syncModeStorage(SyncMode mode);
// The mode whose stored string equals `text` exactly; anything else is SmartAuto.
SyncMode syncModeFromStorage(const std::optional<QString> &text);

} // namespace kelmor
