#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Adds the tester routes with their screens: "/settings/test-scenario", "/settings/test-rating",
// "/settings/feedback", "/settings/error-log" (open signed out too), "/settings/tester-info",
// "/settings/known-issues", "/settings/status" and "/settings/about".
void addTesterRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
