#pragma once

#include "core/navigation/home_shell.h"

namespace kelmor {

class Navigator;
class Providers;
class RouteTable;

// The one place that builds the home shell's tab screens: each tab is its screen without
// its back arrow. A new tab screen joins the switch in home_routes.cpp.
HomeShell::TabFactory homeTabs(Providers &providers, Navigator &navigator);

// Adds "/dashboard", the home shell on the tab its `tab` query names (the home tab when it
// names none; a shell is kept while the tab stays), and "/settings", the settings tab's
// screen as a page of its own.
void addHomeRoutes(RouteTable &table, Providers &providers);

// Gives the screens that belong to a tab of the home shell their place there, for the
// navigations that replace the stack (Navigator::goInHomeShell): the history, the
// directory menu, the company list and the settings are their tabs; a directory's list
// goes over the directories tab. Runs once every route is in the table.
void addHomePlaces(RouteTable &table);

} // namespace kelmor
