/*
 * Builds the settings glyphs as pairs of SVG-style path strings: the first holds closed shapes,
 * the second the lines that go with them, and a glyph that needs only one of the two leaves the
 * other empty. Each function stands alone and returns a new icon. Coordinates stay between 1.5 and
 * 21.5, with y growing downwards.
 */
#include "features/settings/presentation/settings_icons.h"

namespace kelmor::SettingsIcons {

AppIcon syncArrows()
{
    // The second arc and its arrowhead are the first ones turned half round the point (12, 12):
    // 19.5 10 becomes 4.5 14. A change to one needs the matching change in the other.
    return {QString(), QStringLiteral("M19.5 10 A7.8 7.8 0 0 0 5.2 8 M4.5 4.5 V8.5 H8.5 M4.5 14 A7.8 7.8 0 0 0 18.8 16 "
                                      "M19.5 19.5 V15.5 H15.5")};
}

AppIcon cable()
{
    return {QStringLiteral("M8 3.5 H16 V9 A4 4 0 0 1 12 13 A4 4 0 0 1 8 9 Z"),
            QStringLiteral("M10 3.5 V1.5 M14 3.5 V1.5 M12 13 V16.5 A3 3 0 0 1 9 19.5 H7 A2 2 0 0 0 5 21.5")};
}

AppIcon globe()
{
    // The circle is two half arcs, because a single arc that ends where it starts draws nothing.
    return {QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z"),
            QStringLiteral("M3 12 H21 M12 3 C8.8 6 8.8 18 12 21 M12 3 C15.2 6 15.2 18 12 21 M4.5 7.5 H19.5 "
                           "M4.5 16.5 H19.5")};
}

AppIcon brightness()
{
    // The closed shape is only the right half of the disc. The diagonal rays cover the same
    // distances from the centre as the straight ones, about 7.5 to 9.5.
    return {QStringLiteral("M12 7 A5 5 0 0 1 12 17 Z"),
            QStringLiteral("M7 12 A5 5 0 1 0 17 12 A5 5 0 1 0 7 12 M12 2.5 V4.5 M12 19.5 V21.5 M2.5 12 H4.5 "
                           "M19.5 12 H21.5 M5.3 5.3 L6.7 6.7 M17.3 17.3 L18.7 18.7 M5.3 18.7 L6.7 17.3 "
                           "M17.3 6.7 L18.7 5.3")};
}

AppIcon sparkles()
{
    // The stars are centred on (10, 11), (18, 5.5) and (17.5, 18), with tips 7, 3 and 2.5 away.
    return {QStringLiteral("M10 4 L11.6 9.4 L17 11 L11.6 12.6 L10 18 L8.4 12.6 L3 11 L8.4 9.4 Z "
                           "M18 2.5 L18.7 4.8 L21 5.5 L18.7 6.2 L18 8.5 L17.3 6.2 L15 5.5 L17.3 4.8 Z "
                           "M17.5 15.5 L18.1 17.4 L20 18 L18.1 18.6 L17.5 20.5 L16.9 18.6 L15 18 L16.9 17.4 Z"),
            QString()};
}

AppIcon sweep()
{
    return {QStringLiteral("M9.5 12.5 H17.5 L20 21 H7 Z"),
            QStringLiteral("M13.5 12.5 V3 M11 21 L11.5 16.5 M15 21 L14.8 16.5 M2.5 9 H7 M3.5 13.5 H7 M4.5 18 H6")};
}

AppIcon archiveBox()
{
    return {QStringLiteral("M3 4 H21 V8.5 H3 Z M4.5 8.5 H19.5 V19 A1 1 0 0 1 18.5 20 H5.5 A1 1 0 0 1 4.5 19 Z"),
            QStringLiteral("M9.5 12 H14.5")};
}

AppIcon heartMonitor()
{
    return {QStringLiteral("M3 5 A1 1 0 0 1 4 4 H20 A1 1 0 0 1 21 5 V17 A1 1 0 0 1 20 18 H4 A1 1 0 0 1 3 17 Z"),
            QStringLiteral("M5.5 11.5 H8.5 L10 8 L12.5 14.5 L14 11.5 H18.5 M9 21 H15")};
}

AppIcon infoCircle()
{
    // The stroke from 7.6 to 7.8 is the dot of the "i".
    return {QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z"), QStringLiteral("M12 11 V16.5 M12 7.6 V7.8")};
}

AppIcon clipboardList()
{
    return {QStringLiteral("M6 4.5 H18 A1 1 0 0 1 19 5.5 V20 A1 1 0 0 1 18 21 H6 A1 1 0 0 1 5 20 V5.5 "
                           "A1 1 0 0 1 6 4.5 Z"),
            QStringLiteral("M9 3 H15 V6 H9 Z M8 10.5 L9.2 11.7 L11 9.8 M8 15.5 L9.2 16.7 L11 14.8 M13 11 H16.5 "
                           "M13 16 H16.5")};
}

AppIcon feedback()
{
    return {QStringLiteral("M4 4 H20 A1 1 0 0 1 21 5 V16 A1 1 0 0 1 20 17 H8 L4 20.5 V5 A1 1 0 0 1 4 4 Z"),
            QStringLiteral("M12.5 7.5 V11.5 M12.5 14 V14.2")};
}

AppIcon star()
{
    return {QStringLiteral("M12 3 L14.7 8.6 L20.8 9.4 L16.3 13.6 L17.5 19.7 L12 16.7 L6.5 19.7 L7.7 13.6 "
                           "L3.2 9.4 L9.3 8.6 Z"),
            QString()};
}

AppIcon warning()
{
    return {QStringLiteral("M12 3.5 L21.5 20 H2.5 Z"), QStringLiteral("M12 9.5 V14 M12 16.8 V17")};
}

AppIcon importExport()
{
    return {QString(), QStringLiteral("M8 19 V5 M4.5 8.5 L8 5 L11.5 8.5 M16 5 V19 M12.5 15.5 L16 19 L19.5 15.5")};
}

AppIcon logout()
{
    // The door's outline stays open on the right, where the arrow passes out.
    return {QString(), QStringLiteral("M13 4 H6 A1 1 0 0 0 5 5 V19 A1 1 0 0 0 6 20 H13 M10 12 H20.5 M17 8.5 "
                                      "L20.5 12 L17 15.5")};
}

} // namespace kelmor::SettingsIcons
