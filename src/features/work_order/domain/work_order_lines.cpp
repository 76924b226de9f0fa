/*
 * Converts work order lines between database column maps and their typed structs. Each fromMap()
 * fills the shared columns through readBase() and then its own; each toMap() passes its own
 * columns to baseMap(), which adds the shared ones. workOrderLineFromMap() picks the type for a
 * given kind, and standardCostLines() supplies the lines a new cost table starts with. Column
 * names are spelled out in both directions and have to match the tables and the column lists in
 * the repository.
 */
#include "features/work_order/domain/work_order_lines.h"

#include "features/documents/domain/column_reading.h"

namespace kelmor {
namespace {

using namespace columns;

const QString kEmpty = QStringLiteral("");

// Takes the base type by reference, so one function serves all the line types. Ids and times go
// through the required readers; a missing sort order becomes 0, which sorts ahead of the numbers
// given to saved lines, as these start at 1.
void readBase(WorkOrderLine &line, const ColumnMap &row)
{
    line.id = requiredText(row, QStringLiteral("id"));
    line.documentId = requiredText(row, QStringLiteral("document_id"));
    line.sortOrder = optionalInteger(row, QStringLiteral("sort_order")).value_or(0);
    line.createdAt = requiredTime(row, QStringLiteral("created_at"));
    line.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
}

// Counterpart of readBase(): a shared column added to one has to be added to the other, or it is
// lost on a round trip.
ColumnMap baseMap(const WorkOrderLine &line, std::initializer_list<QPair<QString, QVariant>> own)
{
    ColumnMap map{{QStringLiteral("id"), line.id},
                  {QStringLiteral("document_id"), line.documentId},
                  {QStringLiteral("sort_order"), line.sortOrder}};
    for (const auto &entry : own)
        map.set(entry.first, entry.second);
    map.set(QStringLiteral("created_at"), timeValue(line.createdAt));
    map.set(QStringLiteral("updated_at"), timeValue(line.updatedAt));
    return map;
}

// Replaces only a null string, which Qt keeps apart from an empty one; other text passes
// unchanged, blanks included.
QString orEmpty(const QString &text)
{
    return text.isNull() ? kEmpty : text;
}

} // namespace

// The operation name is a plain string and falls back to kEmpty when the column has no text.
// Reason and hours stay optional, so "not given" remains distinguishable.
WorkOrderOperation WorkOrderOperation::fromMap(const ColumnMap &row)
{
    WorkOrderOperation line;
    readBase(line, row);
    line.defectReason = optionalText(row, QStringLiteral("defect_reason"));
    line.operationName = textOr(row, QStringLiteral("operation_name"), kEmpty);
    line.laborHours = optionalText(row, QStringLiteral("labor_hours"));
    return line;
}

ColumnMap WorkOrderOperation::toMap() const
{
    return baseMap(*this, {{QStringLiteral("defect_reason"), nullable(defectReason)},
                           {QStringLiteral("operation_name"), orEmpty(operationName)},
                           {QStringLiteral("labor_hours"), nullable(laborHours)}});
}

// Quantity and prices are kept as text and not parsed, so reading a line involves no number
// conversion or rounding.
WorkOrderCostLine WorkOrderCostLine::fromMap(const ColumnMap &row)
{
    WorkOrderCostLine line;
    readBase(line, row);
    line.name = textOr(row, QStringLiteral("name"), kEmpty);
    line.unit = optionalText(row, QStringLiteral("unit"));
    line.quantity = optionalText(row, QStringLiteral("quantity"));
    line.unitPrice = optionalText(row, QStringLiteral("unit_price"));
    line.totalPrice = optionalText(row, QStringLiteral("total_price"));
    return line;
}

// totalPrice is written as it stands; changing quantity or unitPrice does not recompute it.
ColumnMap WorkOrderCostLine::toMap() const
{
    return baseMap(*this, {{QStringLiteral("name"), orEmpty(name)},
                           {QStringLiteral("unit"), nullable(unit)},
                           {QStringLiteral("quantity"), nullable(quantity)},
                           {QStringLiteral("unit_price"), nullable(unitPrice)},
                           {QStringLiteral("total_price"), nullable(totalPrice)}});
}

WorkOrderMaterial WorkOrderMaterial::fromMap(const ColumnMap &row)
{
    WorkOrderMaterial line;
    readBase(line, row);
    line.articleOrName = textOr(row, QStringLiteral("article_or_name"), kEmpty);
    line.unit = optionalText(row, QStringLiteral("unit"));
    line.quantity = optionalText(row, QStringLiteral("quantity"));
    line.unitPrice = optionalText(row, QStringLiteral("unit_price"));
    line.totalPrice = optionalText(row, QStringLiteral("total_price"));
    line.partId = optionalText(row, QStringLiteral("part_id"));
    return line;
}

// Here partId is optional, so a material can be described by its text alone, without a link to a
// part.
ColumnMap WorkOrderMaterial::toMap() const
{
    return baseMap(*this, {{QStringLiteral("article_or_name"), orEmpty(articleOrName)},
                           {QStringLiteral("unit"), nullable(unit)},
                           {QStringLiteral("quantity"), nullable(quantity)},
                           {QStringLiteral("unit_price"), nullable(unitPrice)},
                           {QStringLiteral("total_price"), nullable(totalPrice)},
                           {QStringLiteral("part_id"), nullable(partId)}});
}

// All four own columns are optional, so a period may be partly filled, for instance with a date
// and a start but no end yet.
WorkOrderPeriod WorkOrderPeriod::fromMap(const ColumnMap &row)
{
    WorkOrderPeriod line;
    readBase(line, row);
    line.workDate = optionalText(row, QStringLiteral("work_date"));
    line.startTime = optionalText(row, QStringLiteral("start_time"));
    line.endTime = optionalText(row, QStringLiteral("end_time"));
    line.comment = optionalText(row, QStringLiteral("comment"));
    return line;
}

ColumnMap WorkOrderPeriod::toMap() const
{
    return baseMap(*this, {{QStringLiteral("work_date"), nullable(workDate)},
                           {QStringLiteral("start_time"), nullable(startTime)},
                           {QStringLiteral("end_time"), nullable(endTime)},
                           {QStringLiteral("comment"), nullable(comment)}});
}

// The kind must be that of the table the row came from, because the column names differ between
// the types.
WorkOrderLineRecord workOrderLineFromMap(WorkOrderLineKind kind, const ColumnMap &row)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        // Leaves the switch for the return at the end, which also serves a value that matches no
        // case. A new kind therefore needs its own case, or its rows are read as operations.
        break;
    case WorkOrderLineKind::CostLine:
        return WorkOrderCostLine::fromMap(row);
    case WorkOrderLineKind::Material:
        return WorkOrderMaterial::fromMap(row);
    case WorkOrderLineKind::Period:
        return WorkOrderPeriod::fromMap(row);
    }
    return WorkOrderOperation::fromMap(row);
}

// The list is built on the first call and shared from then on, so callers may keep the reference
// while the program runs.
const QList<StandardCostLine> &standardCostLines()
{
    // Travel time, work done, car mileage and other expenses, each with its unit. The texts are
    // stored in the document as data, so they do not follow the interface language, and their
    // order here becomes the order of the seeded lines.
    static const QList<StandardCostLine> lines{
        {QStringLiteral("Время в пути"), QStringLiteral("ч")},
        {QStringLiteral("Выполненные работы"), QStringLiteral("н/ч")},
        {QStringLiteral("Пробег автомобиля"), QStringLiteral("км")},
        {QStringLiteral("Прочие расходы"), QStringLiteral("шт")},
    };
    return lines;
}

} // namespace kelmor
