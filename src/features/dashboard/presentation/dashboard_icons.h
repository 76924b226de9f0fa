#pragma once

#include "core/widgets/app_icon.h"

namespace kelmor::DashboardIcons {

AppIcon cloudUpload(); // a cloud with an arrow up: documents wait for synchronisation
AppIcon cloudDone();   // a cloud with a tick: everything is synchronised
AppIcon cloudAlert();  // a cloud with an exclamation mark: the last synchronisation failed
AppIcon systemUpdate(); // a device with an arrow down: a newer version is published
AppIcon openInNew();   // a box with an arrow out: opens outside the application

} // namespace kelmor::DashboardIcons
