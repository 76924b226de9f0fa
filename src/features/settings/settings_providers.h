#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class BackupFilePicker;

// What the settings screen reads besides the services below it; the composition root
// (src/app) gives each provider its factory.
struct SettingsProviders {
    // The open-file dialog of the restore ("ZIP (*.zip)"; a fixed path in tests).
    Provider<BackupFilePicker> backupFilePickerProvider;
};

} // namespace kelmor
