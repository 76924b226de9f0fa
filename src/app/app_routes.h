#pragma once

#include "core/routing/route_table.h"
#include "core/routing/router.h"

namespace kelmor {

class Providers;
class SyncSessionGate;

// Every route of the application with its screen, in matching order: each
// app/*_routes.cpp adds the routes of its screens. The screens read the providers given.
RouteTable appRouteTable(Providers &providers);

// The sign-in guard over the gate's flags as they are at each navigation; the gate must
// outlive the router.
Router::Redirect sessionGuard(const SyncSessionGate &gate);

} // namespace kelmor
