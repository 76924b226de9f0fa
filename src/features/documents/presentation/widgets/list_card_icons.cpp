/*
 * Builds each glyph as an AppIcon from SVG path strings on one shared grid, with coordinates
 * between 3 and 21. Closed shapes go in the first string and open lines in the second; a glyph
 * without one of the two leaves that string empty. The functions share no state.
 */
#include "features/documents/presentation/widgets/list_card_icons.h"

namespace kelmor::ListCardIcons {

AppIcon moreVert()
{
    // Each dot is two half circles of radius 1.5, from x 10.5 to 13.5 and back, because a single
    // SVG arc that ends where it starts draws nothing.
    return {QStringLiteral("M10.5 5 A1.5 1.5 0 1 0 13.5 5 A1.5 1.5 0 1 0 10.5 5 Z "
                           "M10.5 12 A1.5 1.5 0 1 0 13.5 12 A1.5 1.5 0 1 0 10.5 12 Z "
                           "M10.5 19 A1.5 1.5 0 1 0 13.5 19 A1.5 1.5 0 1 0 10.5 19 Z"),
            QString()};
}

AppIcon arrowUp()
{
    return {QString(), QStringLiteral("M12 19 V5 M6 11 L12 5 L18 11")};
}

AppIcon arrowDown()
{
    return {QString(), QStringLiteral("M12 5 V19 M6 13 L12 19 L18 13")};
}

AppIcon tag()
{
    return {QStringLiteral("M3 11.5 L11.5 3 H21 V12.5 L12.5 21 Z"),
            QStringLiteral("M15.5 8.5 A1 1 0 1 0 17.5 8.5 A1 1 0 1 0 15.5 8.5")};
}

AppIcon camera()
{
    return {QStringLiteral("M3 8 A1 1 0 0 1 4 7 H7.5 L9 5 H15 L16.5 7 H20 A1 1 0 0 1 21 8 V18 A1 1 0 0 1 20 19 H4 "
                           "A1 1 0 0 1 3 18 Z"),
            QStringLiteral("M8.5 13 A3.5 3.5 0 1 0 15.5 13 A3.5 3.5 0 1 0 8.5 13")};
}

AppIcon comment()
{
    return {QStringLiteral("M4 5 A1 1 0 0 1 5 4 H19 A1 1 0 0 1 20 5 V15 A1 1 0 0 1 19 16 H9 L5 20 V16 "
                           "A1 1 0 0 1 4 15 Z"),
            QString()};
}

AppIcon pen()
{
    return {QStringLiteral("M4 20 L4.6 16.2 L15.6 5.2 A2.4 2.4 0 0 1 19 8.6 L8 19.6 Z"),
            QStringLiteral("M13.6 7.2 L17 10.6")};
}

AppIcon refresh()
{
    return {QString(), QStringLiteral("M19 12 A7 7 0 1 1 16.9 7 M19.5 4 V9 H14.5")};
}

} // namespace kelmor::ListCardIcons
