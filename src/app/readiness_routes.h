#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Adds "/settings/pilot-readiness" with its screen, the readiness checks.
void addReadinessRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
