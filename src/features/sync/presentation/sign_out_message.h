#pragma once

#include "features/sync/application/sync_service.h"

#include <QString>

namespace kelmor {

// What the sync settings say after a sign-out: that this device is signed out (it always
// is), and, when the server did not end what was asked, what stays signed in and why.
QString signOutMessage(SignOutOutcome outcome, bool everywhere);

} // namespace kelmor
