#pragma once

#include "core/navigation/home_shell.h"

namespace kelmor {

class Navigator;
class Providers;
class RouteTable;

// The one place that builds the home shell's tab screens. A tab whose screen exists is
// that screen without its back arrow.
// A new tab screen joins the switch in home_routes.cpp.
HomeShell::TabFactory homeTabs(Providers &providers, Navigator &navigator);

// Gives "/dashboard" the home shell with the tabs of homeTabs, and "/settings" the
// settings tab's screen as a page of its own.
void addHomeShell(RouteTable &table, Providers &providers);

} // namespace kelmor
