#include "app/directory_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/directories/presentation/directories_menu_screen.h"
#include "features/directories/presentation/directory_list_screen.h"

namespace kelmor {

DirectoryFormParams routeDirectoryForm(const RouteMatch &match, bool withId)
{
    DirectoryFormParams params;
    params.table = match.param(QStringLiteral("table"));
    if (withId)
        params.id = match.param(QStringLiteral("id"));
    params.clientId = match.queryValue(QStringLiteral("clientId"));
    params.back.documentId = match.queryValue(QStringLiteral("returnDocumentId"));
    params.back.block = match.queryValue(QStringLiteral("returnBlock"));
    params.back.route = match.queryValue(QStringLiteral("returnRoute"));
    params.back.fromPreview = match.fromPreview();
    return params;
}

void addDirectoryRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/settings/directories"),
              [](const RouteMatch &, Navigator &navigator) { return new DirectoriesMenuScreen(false, navigator); });
    table.add(QStringLiteral("/directory/:table"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DirectoryListScreen(match.param(QStringLiteral("table")), providers.core, providers.directories,
                                       providers.sync, navigator);
    });
    table.add(QStringLiteral("/directory/:table/new"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new DirectoryEditScreen(routeDirectoryForm(match, false), providers.core, providers.directories,
                                       providers.documents, navigator);
    });
    table.add(QStringLiteral("/directory/:table/:id/edit"),
              [&providers](const RouteMatch &match, Navigator &navigator) {
                  return new DirectoryEditScreen(routeDirectoryForm(match, true), providers.core, providers.directories,
                                                 providers.documents, navigator);
              });
}

} // namespace kelmor
