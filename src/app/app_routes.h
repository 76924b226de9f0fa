#pragma once

#include "core/navigation/home_shell.h"
#include "core/routing/route_table.h"
#include "core/routing/router.h"
#include "features/documents/domain/document_type.h"

namespace kelmor {

class SyncSessionGate;

// Every route of the application with its identity. Until a screen exists its route
// builds a placeholder that names the screen and the arguments parsed for it; the app
// replaces factories with RouteTable::setFactory. "/dashboard" builds the home shell
// with placeholder tabs.
RouteTable appRouteTable();

// The home shell of "/dashboard" with the tab the location asks for.
HomeShell *buildHomeShell(const RouteMatch &match, const HomeShell::TabFactory &tabs);
// A placeholder tab screen for each tab of the home shell.
QWidget *placeholderTabScreen(NavTab tab);

// The sign-in guard over the gate's flags as they are at each navigation; the gate must
// outlive the router.
Router::Redirect sessionGuard(const SyncSessionGate &gate);

} // namespace kelmor
