#include "features/documents/presentation/widgets/document_icons.h"

namespace kelmor {

namespace {

const QString kCircle = QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z");
const QString kTick = QStringLiteral("M7.5 12.5 L10.5 15.5 L16.5 9");

} // namespace

AppIcon documentTypeIcon(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        break;
    case DocumentType::InspectionAct:
        return DocumentIcons::factCheck();
    case DocumentType::WorkOrder:
        return DocumentIcons::assignment();
    case DocumentType::WorkCompletionAct:
        return DocumentIcons::taskAlt();
    }
    return AppIcons::document();
}

namespace DocumentIcons {

AppIcon factCheck()
{
    return {QStringLiteral("M3 5 A1 1 0 0 1 4 4 H20 A1 1 0 0 1 21 5 V19 A1 1 0 0 1 20 20 H4 A1 1 0 0 1 3 19 Z"),
            QStringLiteral("M6 9 H11 M6 13 H11 M6 16.5 H9 M13.5 13 L15.5 15 L19 10.5")};
}

AppIcon assignment()
{
    return {QStringLiteral("M5 5 A1 1 0 0 1 6 4 H9 A3 2.5 0 0 1 15 4 H18 A1 1 0 0 1 19 5 V20 A1 1 0 0 1 18 21 H6 "
                           "A1 1 0 0 1 5 20 Z"),
            QStringLiteral("M9 4.5 H15 M8.5 10 H15.5 M8.5 13.5 H15.5 M8.5 17 H12.5")};
}

AppIcon taskAlt()
{
    return {QStringLiteral("M20.5 9.5 A9 9 0 1 1 16.5 4.2"), QStringLiteral("M7.5 11.5 L11 15 L20.5 5.5")};
}

AppIcon checkCircle()
{
    return {kCircle, kTick};
}

AppIcon emptyCircle()
{
    return {kCircle, QString()};
}

AppIcon chevronRight()
{
    return {QString(), QStringLiteral("M9.5 6 L15.5 12 L9.5 18")};
}

AppIcon plus()
{
    return {QString(), QStringLiteral("M12 5 V19 M5 12 H19")};
}

AppIcon check()
{
    return {QString(), QStringLiteral("M5 12.5 L10 17.5 L19 7")};
}

AppIcon arrowForward()
{
    return {QString(), QStringLiteral("M4 12 H19 M13 6 L19 12 L13 18")};
}

AppIcon errorOutline()
{
    return {kCircle, QStringLiteral("M12 7.5 V13 M12 16.2 V16.4")};
}

} // namespace DocumentIcons

} // namespace kelmor
