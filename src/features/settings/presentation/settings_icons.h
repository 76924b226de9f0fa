#pragma once

#include "core/widgets/app_icon.h"

// The glyphs of the settings screen's rows that the shared sets lack.
namespace kelmor::SettingsIcons {

AppIcon syncArrows();    // two arrows chasing round: synchronisation with the server
AppIcon cable();         // a plug on its lead: the direct exchange on the local network
AppIcon globe();         // the language
AppIcon brightness();    // a half-filled sun: the theme
AppIcon sparkles();      // three stars: create the demo data
AppIcon sweep();         // a broom: remove the demo data
AppIcon archiveBox();    // a box with a lid: create a backup
AppIcon heartMonitor();  // a pulse line in a screen: the application's status
AppIcon infoCircle();    // an "i" in a circle: about the application
AppIcon clipboardList(); // a clipboard with ticked lines: tester information, test scenario
AppIcon feedback();      // a speech bubble with an exclamation mark
AppIcon star();          // the test rating
AppIcon warning();       // a triangle with an exclamation mark: known issues
AppIcon importExport();  // an arrow up beside an arrow down
AppIcon logout();        // a door with an arrow out

} // namespace kelmor::SettingsIcons
