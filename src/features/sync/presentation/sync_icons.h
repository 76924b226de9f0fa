#pragma once

#include "core/widgets/app_icon.h"

namespace kelmor::SyncIcons {

AppIcon lock();         // a padlock
AppIcon lockReset();    // a padlock in a turning arrow
AppIcon cloudOff();     // a cloud struck through
AppIcon doneCircle();   // a tick in a circle
AppIcon sync();         // two arrows chasing each other
AppIcon refresh();      // one turning arrow
AppIcon warning();      // an exclamation mark in a triangle
AppIcon login();        // an arrow into a door
AppIcon logout();       // an arrow out of a door
AppIcon devices();      // a screen beside a phone
AppIcon photoSize();    // a picture with a corner arrow
AppIcon registration(); // a card with a plus

} // namespace kelmor::SyncIcons
