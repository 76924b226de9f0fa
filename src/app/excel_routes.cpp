#include "app/excel_routes.h"

#include "app/providers.h"
#include "app/route_params.h"
#include "core/routing/route_table.h"
#include "features/excel/presentation/export_screen.h"
#include "features/excel/presentation/import_export_screen.h"
#include "features/excel/presentation/import_log_screen.h"
#include "features/excel/presentation/import_preview_screen.h"
#include "features/excel/presentation/import_result_screen.h"

namespace kelmor {

void addExcelRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/excel"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new ImportExportScreen(providers.excel, navigator);
    });
    table.add(QStringLiteral("/excel/import/:type"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new ImportPreviewScreen(routeExcelType(match), providers.excel, navigator);
    });
    table.add(QStringLiteral("/excel/result"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new ImportResultScreen(match.queryMap(), providers.excel, navigator);
    });
    table.add(QStringLiteral("/excel/log"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new ImportLogScreen(providers.core, providers.excel, navigator);
    });
    table.add(QStringLiteral("/excel/export"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new ExportScreen(providers.excel, navigator);
    });
}

} // namespace kelmor
