#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives the account routes their screens: "/auth/welcome", "/auth/change-password",
// "/auth/join" (the pending memberships come as the navigation's extra value) and
// "/settings/sync/register".
void addAccountScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
