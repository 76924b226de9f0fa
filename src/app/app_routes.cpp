#include "app/app_routes.h"

#include "app/account_routes.h"
#include "app/company_routes.h"
#include "app/directory_routes.h"
#include "app/document_routes.h"
#include "app/excel_routes.h"
#include "app/home_routes.h"
#include "app/readiness_routes.h"
#include "app/startup_routes.h"
#include "app/tester_routes.h"
#include "features/security/auth_session_redirect.h"
#include "features/sync/data/sync_session_gate.h"

namespace kelmor {

RouteTable appRouteTable(Providers &providers)
{
    RouteTable table;
    addStartupRoutes(table, providers);
    addAccountRoutes(table, providers);
    addHomeRoutes(table, providers);
    addDirectoryRoutes(table, providers);
    addCompanyRoutes(table, providers);
    addDocumentRoutes(table, providers);
    addExcelRoutes(table, providers);
    addReadinessRoutes(table, providers);
    addTesterRoutes(table, providers);
    addHomePlaces(table);
    return table;
}

Router::Redirect sessionGuard(const SyncSessionGate &gate)
{
    return [&gate](const QString &path) {
        return authSessionRedirect(path, gate.mustChangePassword(), gate.hasSession());
    };
}

} // namespace kelmor
