#include "app/tester_routes.h"

#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/pilot/presentation/about_app_screen.h"
#include "features/pilot/presentation/app_status_screen.h"
#include "features/pilot/presentation/error_log_screen.h"
#include "features/pilot/presentation/feedback_screen.h"
#include "features/pilot/presentation/known_issues_screen.h"
#include "features/pilot/presentation/test_rating_screen.h"
#include "features/pilot/presentation/test_scenario_screen.h"
#include "features/pilot/presentation/tester_info_screen.h"

namespace kelmor {

void addTesterRoutes(RouteTable &table, Providers &providers)
{
    table.add(QStringLiteral("/settings/test-scenario"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new TestScenarioScreen(providers.core, providers.pilot, navigator);
    });
    table.add(QStringLiteral("/settings/test-rating"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new TestRatingScreen(providers.core, providers.pilot, navigator);
    });
    table.add(QStringLiteral("/settings/feedback"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new FeedbackScreen(providers.core, providers.pilot, navigator);
    });
    table.add(QStringLiteral("/settings/error-log"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new ErrorLogScreen(providers.core, navigator);
    });
    table.add(QStringLiteral("/settings/tester-info"),
              [](const RouteMatch &, Navigator &navigator) { return new TesterInfoScreen(navigator); });
    table.add(QStringLiteral("/settings/known-issues"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new KnownIssuesScreen(providers.pilot.knownIssuesServiceProvider.read(), navigator);
    });
    table.add(QStringLiteral("/settings/status"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new AppStatusScreen(providers.dataMaintenance, navigator);
    });
    table.add(QStringLiteral("/settings/about"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new AboutAppScreen(providers.core, navigator);
    });
}

} // namespace kelmor
