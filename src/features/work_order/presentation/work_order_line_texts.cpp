/*
 * Maps a work order line kind or record to what the screens show and navigate by: title key,
 * block, list route, card texts, row id and units. The functions hold no state; those given a kind
 * switch over the enum, those given a record look at which line type the variant holds. Stored
 * values are passed through without being reformatted.
 */
#include "features/work_order/presentation/work_order_line_texts.h"

#include "features/documents/domain/document_child_routes.h"

#include <optional>

namespace kelmor {

namespace {

// Null and empty values are left out before joining, so no separator dangles: "2", no unit and
// "500" give "2 · 500", and nothing at all gives an empty string.
QString joinStoredValues(const QList<std::optional<QString>> &values)
{
    QStringList parts;
    for (const std::optional<QString> &value : values)
        if (value && !value->isEmpty())
            parts.append(*value);
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// Returns a key for AppLocalizations::text, not a text to show.
QString workOrderKindTitleKey(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        return QStringLiteral("operations");
    case WorkOrderLineKind::CostLine:
        return QStringLiteral("work_cost");
    case WorkOrderLineKind::Material:
        return QStringLiteral("materials");
    case WorkOrderLineKind::Period:
        return QStringLiteral("work_periods");
    }
    return QStringLiteral("operations");
}

DocumentBlock workOrderKindBlock(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        return DocumentBlock::WorkOrderOperations;
    case WorkOrderLineKind::CostLine:
        return DocumentBlock::WorkOrderCost;
    case WorkOrderLineKind::Material:
        return DocumentBlock::WorkOrderMaterials;
    case WorkOrderLineKind::Period:
        return DocumentBlock::WorkOrderPeriods;
    }
    return DocumentBlock::WorkOrderOperations;
}

// Builds the same route as WorkOrderItemsScreen::itemRoute does with an empty tail, so the two
// must change together.
QString workOrderItemsRoute(const QString &documentId, WorkOrderLineKind kind, bool fromPreview)
{
    return documentChildRoute(
        documentId, {QStringLiteral("work-order"), QStringLiteral("items"), workOrderLineKindKey(kind)}, fromPreview);
}

QString workOrderItemTitle(const WorkOrderLineRecord &line)
{
    if (const auto *operation = std::get_if<WorkOrderOperation>(&line))
        return operation->operationName;
    if (const auto *cost = std::get_if<WorkOrderCostLine>(&line))
        return cost->name;
    if (const auto *material = std::get_if<WorkOrderMaterial>(&line))
        return material->articleOrName;
    // The other three types have returned by now. A further type in the variant without its own
    // branch would make std::get throw std::bad_variant_access. A period has no name, so its date
    // and times form the title.
    const auto &period = std::get<WorkOrderPeriod>(line);
    return joinStoredValues({period.workDate, period.startTime, period.endTime});
}

QString workOrderItemSubtitle(const WorkOrderLineRecord &line)
{
    if (const auto *operation = std::get_if<WorkOrderOperation>(&line))
        return joinStoredValues({operation->defectReason, operation->laborHours});
    if (const auto *cost = std::get_if<WorkOrderCostLine>(&line))
        return joinStoredValues({cost->quantity, cost->unit, cost->totalPrice});
    if (const auto *material = std::get_if<WorkOrderMaterial>(&line))
        return joinStoredValues({material->quantity, material->unit, material->totalPrice});
    return std::get<WorkOrderPeriod>(line).comment.value_or(QString());
}

QString workOrderItemId(const WorkOrderLineRecord &line)
{
    // One lambda serves every line type because each converts to WorkOrderLine, which holds the
    // id.
    return std::visit([](const WorkOrderLine &row) { return row.id; }, line);
}

QStringList workOrderUnits(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::CostLine:
        return {QStringLiteral("н/ч"), QStringLiteral("ч"), QStringLiteral("чел/ч"), QStringLiteral("км"),
                QStringLiteral("шт")};
    case WorkOrderLineKind::Material:
        return {QStringLiteral("ч"),  QStringLiteral("н/ч"), QStringLiteral("чел/ч"),   QStringLiteral("км"),
                QStringLiteral("шт"), QStringLiteral("кг"),  QStringLiteral("дм.куб."), QStringLiteral("л")};
    case WorkOrderLineKind::Operation:
    case WorkOrderLineKind::Period:
        break;
    }
    // Operations and periods have no units to offer.
    return {};
}

// Keeps a stored unit selectable even when it is not a standard one. For a cost line, "кг" goes in
// front of the five standard units, while " шт " is trimmed, found and adds nothing. The
// comparison is case-sensitive.
QStringList workOrderUnitChoices(WorkOrderLineKind kind, const QString &current)
{
    QStringList units = workOrderUnits(kind);
    const QString unit = current.trimmed();
    if (!unit.isEmpty() && !units.contains(unit))
        units.prepend(unit);
    return units;
}

} // namespace kelmor
