#include "features/sync/presentation/sync_icons.h"

namespace kelmor::SyncIcons {

namespace {

const QString kSyncPadlock = QStringLiteral("M7 11 H17 A1 1 0 0 1 18 12 V20 A1 1 0 0 1 17 21 H7 A1 1 0 0 1 6 20 V12 "
                                            "A1 1 0 0 1 7 11 Z");

} // namespace

AppIcon lock()
{
    return {kSyncPadlock, QStringLiteral("M8.5 11 V7.5 A3.5 3.5 0 0 1 15.5 7.5 V11 M12 15 V17")};
}

AppIcon lockReset()
{
    return {QString(), QStringLiteral("M4 12 A8 8 0 1 1 6.3 17.7 M4 8.5 V12 H7.5 M9.5 12.5 H14.5 V16.5 H9.5 Z "
                                      "M10.5 12.5 V11 A1.5 1.5 0 0 1 13.5 11 V12.5")};
}

AppIcon cloudOff()
{
    return {QStringLiteral("M7 19 H16.5 M19.6 16.8 A4.5 4.5 0 0 0 18.2 10.1 A6.5 6.5 0 0 0 9.2 5.1 "
                           "M6.2 8.2 A6.5 6.5 0 0 0 5.9 9.6 A4.7 4.7 0 0 0 7 19"),
            QStringLiteral("M3.5 3.5 L20.5 20.5")};
}

AppIcon doneCircle()
{
    return {QStringLiteral("M12 3 A9 9 0 1 1 11.99 3 Z"), QStringLiteral("M8 12.2 L10.8 15 L16.2 9.5")};
}

AppIcon sync()
{
    return {QString(), QStringLiteral("M5.5 10 A7 7 0 0 1 18 8 M18 4 V8 H14 M18.5 14 A7 7 0 0 1 6 16 M6 20 V16 H10")};
}

AppIcon refresh()
{
    return {QString(), QStringLiteral("M18.5 13 A6.5 6.5 0 1 1 16.6 7.6 M17 3.5 V8 H12.5")};
}

AppIcon warning()
{
    return {QStringLiteral("M12 3 L22 20.5 H2 Z"), QStringLiteral("M12 9.5 V14 M12 16.8 V17.2")};
}

AppIcon login()
{
    return {QString(), QStringLiteral("M13 4 H19 V20 H13 M3.5 12 H14 M10.5 8.5 L14 12 L10.5 15.5")};
}

AppIcon logout()
{
    return {QString(), QStringLiteral("M11 4 H5 V20 H11 M9 12 H20.5 M17 8.5 L20.5 12 L17 15.5")};
}

AppIcon devices()
{
    return {QString(), QStringLiteral("M3 16 V5 H18 V7 M2 19 H13 M15 9 H21 V20 H15 Z M17.5 17.5 H18.5")};
}

AppIcon photoSize()
{
    return {QStringLiteral("M4 5 H20 V19 H4 Z"), QStringLiteral("M4 16 L9 11 L13 15 M14.5 9.5 H17.5 V12.5")};
}

AppIcon registration()
{
    return {QStringLiteral("M4 6 H20 V18 H4 Z"), QStringLiteral("M7.5 10 H12.5 M7.5 14 H11 M16 10 V15 M13.5 12.5 H18.5")};
}

} // namespace kelmor::SyncIcons
