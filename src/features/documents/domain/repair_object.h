#pragma once

#include "features/documents/domain/document_record.h"
#include "features/documents/domain/translate.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The built-in kinds of repaired unit of a defect report. The stored key is the value
// of `documents.repair_object_type` and also the localisation key of the kind's label;
// with Custom, `repair_object_custom_type` holds the user's own kind.
enum class RepairObjectType {
    HydraulicCylinder,
    HydraulicDistributor,
    HydraulicMotor,
    HydraulicPump,
    Gearbox,
    TransferCase,
    Custom,
};

const QList<RepairObjectType> &allRepairObjectTypes();
QString repairObjectTypeStorage(RepairObjectType type);
// None for an absent or blank key; otherwise the kind whose key equals `key` exactly
// (untrimmed), or none.
std::optional<RepairObjectType> repairObjectTypeFromStorage(const std::optional<QString> &key);

// Localisation key of the label of a stored kind key: the key itself when it names a
// kind, "notSelected" otherwise.
QString repairObjectTypeLabelKey(const std::optional<QString> &key);
QString repairObjectTypeLabel(const Translate &translate, const std::optional<QString> &key);

// True when the document names a kind and a unit, and for "custom" also its own kind
// (each present and not blank).
bool hasRepairObject(const DocumentRecord &document);
// The custom kind (trimmed) when set, else the label of the stored kind.
QString repairObjectDisplayType(const Translate &translate, const DocumentRecord &document);
// "<kind> — <name>", or the text of "notSelected" when there is no complete repair object.
QString repairObjectDisplayName(const Translate &translate, const DocumentRecord &document);

} // namespace kelmor
