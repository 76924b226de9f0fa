/*
 * Builds the tester screens' icons, each an AppIcon made of two strings of path commands, either
 * of which may be empty. The functions keep no state and return a new value per call; colour and
 * size come later, when the icon is drawn.
 */
#include "features/pilot/presentation/tester_icons.h"

namespace kelmor::TesterIcons {

AppIcon star()
{
    return {QStringLiteral("M12 3 L14.7 8.8 L21 9.5 L16.3 13.8 L17.6 20 L12 16.9 L6.4 20 L7.7 13.8 L3 9.5 L9.3 8.8 Z"),
            QString()};
}

AppIcon privacy()
{
    return {QStringLiteral("M12 3 L19 6 V11.5 A10 10 0 0 1 12 21 A10 10 0 0 1 5 11.5 V6 Z"),
            QStringLiteral("M9 12 L11 14 L15 10")};
}

AppIcon info()
{
    return {QStringLiteral("M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z"), QStringLiteral("M12 11 V16.5 M12 7.5 V8")};
}

AppIcon warning()
{
    return {QStringLiteral("M12 3.5 L21.5 20 H2.5 Z"), QStringLiteral("M12 9.5 V14 M12 16.6 V17.2")};
}

AppIcon feedback()
{
    return {QStringLiteral("M5 4 H19 A1 1 0 0 1 20 5 V15 A1 1 0 0 1 19 16 H8 L4 20 V5 A1 1 0 0 1 5 4 Z"),
            QStringLiteral("M12 7 V11 M12 13 V13.4")};
}

AppIcon science()
{
    // The two literals join into one path, so the space before the break must stay: without it "0"
    // and "19" would run together as "019".
    return {QString(), QStringLiteral("M9.5 3.5 H14.5 M10.5 3.5 V9.5 L5 19 A1 1 0 0 0 5.9 20.5 H18.1 A1 1 0 0 0 "
                                      "19 19 L13.5 9.5 V3.5 M7.5 15 H16.5")};
}

AppIcon cloudOff()
{
    return {QStringLiteral("M7 19 H17.5 A4.5 4.5 0 0 0 18.2 10.1 A6.5 6.5 0 0 0 5.9 9.6 A4.7 4.7 0 0 0 7 19 Z"),
            QStringLiteral("M4 4 L20 20")};
}

} // namespace kelmor::TesterIcons
