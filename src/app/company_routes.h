#pragma once

namespace kelmor {

class Providers;
class RouteTable;

// Adds the company routes with their screens: the list ("/settings/companies") and the form
// ("/settings/companies/new", ".../:id/edit"). The home shell's company tab comes from
// home_routes.h.
void addCompanyRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
