#include "app/readiness_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/pilot/presentation/pilot_readiness_screen.h"

namespace kelmor {

void addReadinessRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/settings/pilot-readiness"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new PilotReadinessScreen(providers.pilot, navigator);
    });
}

} // namespace kelmor
