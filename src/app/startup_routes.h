#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Adds the start-up routes: "/", the splash that runs the start-up check, and
// "/startup-error" with the failure's `code`.
void addStartupRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
