#pragma once

#include "features/documents/domain/document_block.h"
#include "features/documents/domain/work_order_lines.h"

#include <QString>
#include <QStringList>

namespace kelmor {

// The localisation key of a kind's list and editor title: "operations", "work_cost",
// "materials", "work_periods".
QString workOrderKindTitleKey(WorkOrderLineKind kind);
// The block whose list a kind is: the operations, cost, materials or periods block.
DocumentBlock workOrderKindBlock(WorkOrderLineKind kind);

// "/documents/<id>/work-order/items/<kind key>", with "?from=preview" when asked: the
// list of a kind, where its editor returns to.
QString workOrderItemsRoute(const QString &documentId, WorkOrderLineKind kind, bool fromPreview);

// A line's card texts, from the values as stored (untrimmed; blanks count as text),
// joined by " · ":
// title: the operation name, cost line name, material name, or a period's date, start
// and end time; subtitle: the reason and hours of an operation, the quantity, unit and
// total of a cost line or material, a period's comment.
QString workOrderItemTitle(const WorkOrderLineRecord &line);
QString workOrderItemSubtitle(const WorkOrderLineRecord &line);
QString workOrderItemId(const WorkOrderLineRecord &line);

// The units a cost line or material offers, in order; none for the other kinds.
QStringList workOrderUnits(WorkOrderLineKind kind);
// The units the drop-down shows for the stored unit `current` (trimmed): the kind's list,
// with `current` first when it is not empty and not one of them.
QStringList workOrderUnitChoices(WorkOrderLineKind kind, const QString &current);

} // namespace kelmor
