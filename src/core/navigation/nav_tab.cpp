/*
 * Maps each home tab to its location name, translation key, label and icon. One ordered list of
 * tabs feeds both the lookup by name and the building of destinations, so a tab left out of it
 * gets no destination and is not found by name. A new enumerator needs an entry there and a case
 * in three switches.
 */
#include "core/navigation/nav_tab.h"

#include "core/l10n/app_localizations.h"

namespace kelmor {

const QList<NavTab> &allNavTabs()
{
    static const QList<NavTab> tabs{NavTab::History, NavTab::Directories, NavTab::Home, NavTab::Company,
                                    NavTab::Settings};
    return tabs;
}

QString navTabName(NavTab tab)
{
    switch (tab) {
    case NavTab::History:
        return QStringLiteral("history");
    case NavTab::Directories:
        return QStringLiteral("directories");
    case NavTab::Home:
        return QStringLiteral("home");
    case NavTab::Company:
        return QStringLiteral("company");
    case NavTab::Settings:
        return QStringLiteral("settings");
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // of a missing one.
    return QStringLiteral("home");
}

NavTab navTabFromName(const std::optional<QString> &name)
{
    if (name) {
        // Compares through navTabName(), so both directions agree: "company" matches at the fourth
        // tab, "Company" matches none and gives Home.
        for (NavTab tab : allNavTabs()) {
            if (navTabName(tab) == *name)
                return tab;
        }
    }
    return NavTab::Home;
}

QString navTabLabelKey(NavTab tab)
{
    switch (tab) {
    case NavTab::History:
        return QStringLiteral("navHistory");
    case NavTab::Directories:
        return QStringLiteral("directories");
    case NavTab::Home:
        return QStringLiteral("navHome");
    case NavTab::Company:
        return QStringLiteral("company");
    case NavTab::Settings:
        return QStringLiteral("settings");
    }
    return QStringLiteral("navHome");
}

QString navTabLabel(NavTab tab)
{
    return AppLocalizations::text(navTabLabelKey(tab));
}

namespace {

AppIcon navTabIcon(NavTab tab)
{
    switch (tab) {
    case NavTab::History:
        return AppIcons::receiptLong();
    case NavTab::Directories:
        return AppIcons::folder();
    case NavTab::Home:
        return AppIcons::house();
    case NavTab::Company:
        return AppIcons::officeBuilding();
    case NavTab::Settings:
        return AppIcons::gear();
    }
    return AppIcons::house();
}

} // namespace

QList<NavDestination> navDestinations()
{
    // Labels are looked up on each call, so a list held across a language change keeps the old
    // text.
    QList<NavDestination> destinations;
    for (NavTab tab : allNavTabs())
        destinations.append(NavDestination{tab, navTabIcon(tab), navTabLabel(tab)});
    return destinations;
}

QList<NavDestination> navRailDestinations()
{
    return navDestinations();
}

} // namespace kelmor
