#pragma once

#include "core/widgets/app_icon.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The tabs of the home shell, in the order the bar and the rail show them. A tab's name
// in locations ("/dashboard?tab=settings") is its value name.
enum class NavTab { History, Directories, Home, Company, Settings };

const QList<NavTab> &allNavTabs();
// "history", "directories", "home", "company", "settings".
QString navTabName(NavTab tab);
// The tab whose name equals `name` exactly (letter case included); Home otherwise.
NavTab navTabFromName(const std::optional<QString> &name);
// "navHistory", "directories", "navHome", "company", "settings".
QString navTabLabelKey(NavTab tab);
// The label in the current language.
QString navTabLabel(NavTab tab);

// One destination of the bottom bar or the rail.
struct NavDestination {
    NavTab tab;
    AppIcon icon; // outlined when not selected, filled when selected
    QString label;
};

// The five destinations with their labels in the current language.
QList<NavDestination> navDestinations();
QList<NavDestination> navRailDestinations();

} // namespace kelmor
