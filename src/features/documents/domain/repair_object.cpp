#include "features/documents/domain/repair_object.h"

#include "features/documents/domain/document_workflow_helpers.h"

namespace kelmor {
namespace {

const QString kCustom = QStringLiteral("custom");

} // namespace

const QList<RepairObjectType> &allRepairObjectTypes()
{
    static const QList<RepairObjectType> types{RepairObjectType::HydraulicCylinder,
                                               RepairObjectType::HydraulicDistributor,
                                               RepairObjectType::HydraulicMotor,
                                               RepairObjectType::HydraulicPump,
                                               RepairObjectType::Gearbox,
                                               RepairObjectType::TransferCase,
                                               RepairObjectType::Custom};
    return types;
}

QString repairObjectTypeStorage(RepairObjectType type)
{
    switch (type) {
    case RepairObjectType::HydraulicCylinder:
        return QStringLiteral("hydraulic_cylinder");
    case RepairObjectType::HydraulicDistributor:
        return QStringLiteral("hydraulic_distributor");
    case RepairObjectType::HydraulicMotor:
        return QStringLiteral("hydraulic_motor");
    case RepairObjectType::HydraulicPump:
        return QStringLiteral("hydraulic_pump");
    case RepairObjectType::Gearbox:
        return QStringLiteral("gearbox");
    case RepairObjectType::TransferCase:
        return QStringLiteral("transfer_case");
    case RepairObjectType::Custom:
        break;
    }
    return kCustom;
}

std::optional<RepairObjectType> repairObjectTypeFromStorage(const std::optional<QString> &key)
{
    if (!hasText(key))
        return std::nullopt;
    for (RepairObjectType type : allRepairObjectTypes()) {
        if (*key == repairObjectTypeStorage(type))
            return type;
    }
    return std::nullopt;
}

QString repairObjectTypeLabelKey(const std::optional<QString> &key)
{
    const auto type = repairObjectTypeFromStorage(key);
    return type ? repairObjectTypeStorage(*type) : QStringLiteral("notSelected");
}

QString repairObjectTypeLabel(const Translate &translate, const std::optional<QString> &key)
{
    return translate(repairObjectTypeLabelKey(key));
}

bool hasRepairObject(const DocumentRecord &document)
{
    if (!hasText(document.repairObjectType) || !hasText(document.repairObjectName))
        return false;
    if (*document.repairObjectType == kCustom)
        return hasText(document.repairObjectCustomType);
    return true;
}

QString repairObjectDisplayType(const Translate &translate, const DocumentRecord &document)
{
    if (document.repairObjectType == kCustom && hasText(document.repairObjectCustomType))
        return document.repairObjectCustomType->trimmed();
    return repairObjectTypeLabel(translate, document.repairObjectType);
}

QString repairObjectDisplayName(const Translate &translate, const DocumentRecord &document)
{
    if (!hasRepairObject(document))
        return translate(QStringLiteral("notSelected"));
    return repairObjectDisplayType(translate, document) + QStringLiteral(" \u2014 ") +
           document.repairObjectName->trimmed();
}

} // namespace kelmor
