#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The four kinds of line item of work orders and work completion acts.
enum class WorkOrderLineKind { Operation, CostLine, Material, Period };

const QList<WorkOrderLineKind> &allWorkOrderLineKinds();
// The storage and route key: "operations", "cost", "materials", "periods".
QString workOrderLineKindKey(WorkOrderLineKind kind);
// The kind whose key equals `key` exactly; anything else gives Operation.
WorkOrderLineKind workOrderLineKindFromStorage(const std::optional<QString> &key);
// The table that holds the kind's lines.
QString workOrderLineTable(WorkOrderLineKind kind);

} // namespace kelmor
