#pragma once

#include "core/routing/route_match.h"
#include "features/directories/presentation/directory_edit_screen.h"

namespace kelmor {

class Providers;
class RouteTable;

// The directory form's parameters from its location: the path's table and id (none on
// ".../new"), and the queries `clientId`, `returnDocumentId`, `returnBlock`,
// `returnRoute` and `from` ("preview").
DirectoryFormParams routeDirectoryForm(const RouteMatch &match, bool withId);

// Adds the directory routes with their screens: the menu ("/settings/directories"), the list
// ("/directory/:table") and the form ("/directory/:table/new", ".../:id/edit"). The
// home shell's directories tab comes from home_routes.h.
void addDirectoryRoutes(RouteTable &table, Providers &providers);

} // namespace kelmor
