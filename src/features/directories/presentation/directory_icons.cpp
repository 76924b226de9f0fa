/*
 * Chooses the icons and accent colours of the directory screens and draws the glyphs of the list's
 * toolbar and selection mode. Each glyph is a pair of SVG path strings, closed shapes in the first
 * and open lines in the second.
 */
#include "features/directories/presentation/directory_icons.h"

#include "core/theme/app_theme.h"

namespace kelmor {

namespace {

// A square from 4 to 20 with corners of radius 1, shared by both check boxes so their outlines
// match.
const QString kBox = QStringLiteral("M5 4 H19 A1 1 0 0 1 20 5 V19 A1 1 0 0 1 19 20 H5 A1 1 0 0 1 4 19 V5 A1 1 0 0 1 5 4 Z");
// A square drawn in dashes, the frame of the select-all glyphs.
const QString kDashedFrame = QStringLiteral("M4 7 V4 H7 M10 4 H14 M17 4 H20 V7 M20 10 V14 M20 17 V20 H17 M14 20 H10 "
                                            "M7 20 H4 V17 M4 14 V10");

} // namespace

AppAccent directoryCardAccent(const AppTheme &theme)
{
    const ColorScheme &scheme = theme.scheme;
    // Each shade falls back on its own when its colour is invalid; the strong one then becomes
    // on-primary.
    return {scheme.primary, scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary,
            scheme.onPrimaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary};
}

AppIcon directoryTableIcon(const QString &table)
{
    if (table == QLatin1String("clients"))
        return AppIcons::people();
    if (table == QLatin1String("equipment"))
        return AppIcons::machine();
    if (table == QLatin1String("employees"))
        return AppIcons::badge();
    if (table == QLatin1String("defect_templates"))
        return AppIcons::ruleList();
    if (table == QLatin1String("parts"))
        return AppIcons::gear();
    if (table == QLatin1String("companies"))
        return AppIcons::officeBuilding();
    // Names are compared exactly, case included, so "Clients" would end here too.
    return AppIcons::folder();
}

namespace DirectoryIcons {



AppIcon sortByAlpha()
{
    // "A" over "Z" beside a downward arrow.
    return {QString(), QStringLiteral("M3 11 L5.8 3.5 L8.6 11 M4 8.5 H7.6 M3.2 13.5 H8.4 L3.2 20.5 H8.4 "
                                      "M16 4 V20 M12.5 16.5 L16 20 L19.5 16.5")};
}

AppIcon clock()
{
    // The arc ends 0.01 beside its start because SVG drops an arc whose two ends coincide.
    return {QStringLiteral("M12 3 a9 9 0 1 0 0.01 0 Z"), QStringLiteral("M12 7 V12 L15.5 14.2")};
}

AppIcon selectAll()
{
    return {QStringLiteral("M8 8 H16 V16 H8 Z"), kDashedFrame};
}

AppIcon deselect()
{
    return {QString(), kDashedFrame + QStringLiteral(" M3 3 L21 21")};
}

AppIcon checkBox()
{
    return {kBox, QStringLiteral("M7.5 12.2 L10.5 15.2 L16.5 9")};
}

AppIcon checkBoxBlank()
{
    return {kBox, QString()};
}

} // namespace DirectoryIcons

} // namespace kelmor
