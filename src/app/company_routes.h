#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Gives the company routes their screens: the list ("/settings/companies") and the form
// ("/settings/companies/new", ".../:id/edit"). The home shell's company tab comes from
// home_routes.h.
void addCompanyScreens(RouteTable &table, Providers &providers);

} // namespace kelmor
