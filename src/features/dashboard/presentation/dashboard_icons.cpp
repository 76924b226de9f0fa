/*
 * Supplies the dashboard's icons as vector path strings, with a new AppIcon made on each call. No
 * size or colour is fixed here.
 */
#include "features/dashboard/presentation/dashboard_icons.h"

namespace kelmor::DashboardIcons {

namespace {

// The outline shared by the three cloud icons: a change here alters them all. It is built during
// static initialisation, so these functions must not be called from another file's static
// initialiser.
const QString kCloud = QStringLiteral("M7 19 H17.5 A4.5 4.5 0 0 0 18.2 10.1 A6.5 6.5 0 0 0 5.9 9.6 A4.7 4.7 0 0 0 7 19 Z");

} // namespace

AppIcon cloudUpload()
{
    return {kCloud, QStringLiteral("M12 16.5 V11 M9.5 13.5 L12 11 L14.5 13.5")};
}

AppIcon cloudDone()
{
    return {kCloud, QStringLiteral("M9 14 L11 16 L15 12")};
}

AppIcon cloudAlert()
{
    return {kCloud, QStringLiteral("M12 10.5 V14 M12 16.4 V16.8")};
}

AppIcon systemUpdate()
{
    return {QStringLiteral("M7 2.5 H17 A1 1 0 0 1 18 3.5 V20.5 A1 1 0 0 1 17 21.5 H7 A1 1 0 0 1 6 20.5 V3.5 "
                           "A1 1 0 0 1 7 2.5 Z"),
            QStringLiteral("M12 7.5 V15 M9 12 L12 15 L15 12 M10.5 18.5 H13.5")};
}

AppIcon openInNew()
{
    return {QString(), QStringLiteral("M18 13.5 V19 H5 V6 H10.5 M14 4 H20 V10 M20 4 L11 13")};
}

} // namespace kelmor::DashboardIcons
