/*
 * Ties the home shell to the route table: one function makes the widget for a tab, one registers
 * the addresses, and one records where screens sit in relation to the shell. The tab travels as
 * the `tab` query value: addHomePlaces writes it into a location through shellLocation, and the
 * dashboard route reads it back through routeTab, so navTabName and navTabFromName have to agree.
 * The route builders capture the providers by reference, so these must outlive the table.
 */
#include "app/home_routes.h"

#include "app/document_routes.h"
#include "app/providers.h"
#include "core/routing/route_table.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/directories/presentation/directories_menu_screen.h"
#include "features/documents/presentation/documents_history_screen.h"
#include "features/settings/presentation/settings_screen.h"

#include <utility>

namespace kelmor {
namespace {

SettingsScreenProviders settingsScreenProviders(Providers &providers)
{
    return {providers.core, providers.sync, providers.dataMaintenance, providers.settings};
}

NavTab routeTab(const RouteMatch &match)
{
    return navTabFromName(match.queryValue(QStringLiteral("tab")));
}

QString shellLocation(NavTab tab)
{
    return QStringLiteral("/dashboard?tab=") + navTabName(tab);
}

} // namespace

HomeShell::TabFactory homeTabs(Providers &providers, Navigator &navigator)
{
    // The factory keeps references to both arguments, so they must outlive the shell that holds
    // it.
    return [&providers, &navigator](NavTab tab) -> QWidget * {
        switch (tab) {
        case NavTab::History:
            return new DocumentsHistoryScreen(true, providers.core, providers.documents, navigator,
                                              historyPreviewFactory(providers, navigator));
        case NavTab::Directories:
            return new DirectoriesMenuScreen(true, navigator);
        case NavTab::Home:
            return new DashboardScreen({providers.core, providers.companies, providers.sync, providers.documents},
                                       navigator);
        case NavTab::Company:
            return new CompaniesScreen(true, providers.core, providers.companies, providers.sync, navigator);
        case NavTab::Settings:
            return new SettingsScreen(true, settingsScreenProviders(providers), navigator);
        }
        // The switch has no default, so a compiler can warn about a tab left out; a value outside
        // the enum is undefined behaviour here.
        Q_UNREACHABLE();
        return nullptr;
    };
}

void addHomeRoutes(RouteTable &table, Providers &providers)
{
    // The last function works on the parsed tab, not the raw query, so two queries that resolve to
    // the same tab give the same string.
    table.add(
        QStringLiteral("/dashboard"),
        [&providers](const RouteMatch &match, Navigator &navigator) {
            return new HomeShell(routeTab(match), homeTabs(providers, navigator));
        },
        [](const RouteMatch &match) { return navTabName(routeTab(match)); });
    table.add(QStringLiteral("/settings"), [&providers](const RouteMatch &, Navigator &navigator) {
        return new SettingsScreen(false, settingsScreenProviders(providers), navigator);
    });
}

void addHomePlaces(RouteTable &table)
{
    const QList<std::pair<QString, NavTab>> tabScreens{
        {QStringLiteral("/documents/history"), NavTab::History},
        {QStringLiteral("/settings/directories"), NavTab::Directories},
        {QStringLiteral("/settings/companies"), NavTab::Company},
        {QStringLiteral("/settings"), NavTab::Settings},
    };
    for (const auto &[pattern, tab] : tabScreens)
        table.setHomePlace(pattern, {shellLocation(tab), false});
    // True lays the screen over its tab; the entries above pass false because they are the tab
    // itself.
    table.setHomePlace(QStringLiteral("/directory/:table"), {shellLocation(NavTab::Directories), true});
}

} // namespace kelmor
