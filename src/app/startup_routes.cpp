#include "app/startup_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/security/splash_screen.h"
#include "features/security/startup_error_screen.h"

namespace kelmor {

void addStartupRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new SplashScreen(providers.security, navigator);
    });
    table.add(QStringLiteral("/startup-error"), [&providers](const RouteMatch &match, Navigator &navigator) {
        return new StartupErrorScreen(match.queryValue(QStringLiteral("code")),
                                      providers.core.appDatabaseProvider.read(), navigator);
    });
}

} // namespace kelmor
