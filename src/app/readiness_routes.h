#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives "/settings/pilot-readiness" its screen, the readiness checks.
void addReadinessScreen(RouteTable &table, Providers &providers);

} // namespace kelmor
