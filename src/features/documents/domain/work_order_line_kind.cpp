#include "features/documents/domain/work_order_line_kind.h"

namespace kelmor {

const QList<WorkOrderLineKind> &allWorkOrderLineKinds()
{
    static const QList<WorkOrderLineKind> kinds{WorkOrderLineKind::Operation, WorkOrderLineKind::CostLine,
                                                WorkOrderLineKind::Material, WorkOrderLineKind::Period};
    return kinds;
}

QString workOrderLineKindKey(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        break;
    case WorkOrderLineKind::CostLine:
        return QStringLiteral("cost");
    case WorkOrderLineKind::Material:
        return QStringLiteral("materials");
    case WorkOrderLineKind::Period:
        return QStringLiteral("periods");
    }
    return QStringLiteral("operations");
}

WorkOrderLineKind workOrderLineKindFromStorage(const std::optional<QString> &key)
{
    if (key) {
        for (WorkOrderLineKind kind : allWorkOrderLineKinds()) {
            if (*key == workOrderLineKindKey(kind))
                return kind;
        }
    }
    return WorkOrderLineKind::Operation;
}

QString workOrderLineTable(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        break;
    case WorkOrderLineKind::CostLine:
        return QStringLiteral("work_order_cost_lines");
    case WorkOrderLineKind::Material:
        return QStringLiteral("work_order_materials");
    case WorkOrderLineKind::Period:
        return QStringLiteral("work_order_periods");
    }
    return QStringLiteral("work_order_operations");
}

} // namespace kelmor
