#include "features/documents/domain/work_order_lines.h"

#include "core/database/column_reading.h"

#include <vector>

namespace kelmor {
namespace {

using namespace columns;

const QString kEmptyLineText = QStringLiteral("");

// One own column of a line record: an optional text (absent is NULL), or a text that
// reads as "" when absent and is never written as NULL.
template <typename Line>
struct OwnColumn {
    const char *name;
    std::optional<QString> Line::*optionalText = nullptr;
    QString Line::*text = nullptr;
};

template <typename Line>
using ColumnTable = std::vector<OwnColumn<Line>>;

// The own columns of each record, in table order.
template <typename Line>
const ColumnTable<Line> &ownColumnTable();

template <>
const ColumnTable<WorkOrderOperation> &ownColumnTable()
{
    using L = WorkOrderOperation;
    static const ColumnTable<L> table{
        {"defect_reason", &L::defectReason},
        {"operation_name", nullptr, &L::operationName},
        {"labor_hours", &L::laborHours},
    };
    return table;
}

template <>
const ColumnTable<WorkOrderCostLine> &ownColumnTable()
{
    using L = WorkOrderCostLine;
    static const ColumnTable<L> table{
        {"name", nullptr, &L::name},
        {"unit", &L::unit},
        {"quantity", &L::quantity},
        {"unit_price", &L::unitPrice},
        {"total_price", &L::totalPrice},
    };
    return table;
}

template <>
const ColumnTable<WorkOrderMaterial> &ownColumnTable()
{
    using L = WorkOrderMaterial;
    static const ColumnTable<L> table{
        {"article_or_name", nullptr, &L::articleOrName},
        {"unit", &L::unit},
        {"quantity", &L::quantity},
        {"unit_price", &L::unitPrice},
        {"total_price", &L::totalPrice},
        {"part_id", &L::partId},
    };
    return table;
}

template <>
const ColumnTable<WorkOrderPeriod> &ownColumnTable()
{
    using L = WorkOrderPeriod;
    static const ColumnTable<L> table{
        {"work_date", &L::workDate},
        {"start_time", &L::startTime},
        {"end_time", &L::endTime},
        {"comment", &L::comment},
    };
    return table;
}

template <typename Line>
Line readLine(const ColumnMap &row)
{
    Line line;
    line.id = requiredText(row, QStringLiteral("id"));
    line.documentId = requiredText(row, QStringLiteral("document_id"));
    line.sortOrder = optionalInteger(row, QStringLiteral("sort_order")).value_or(0);
    for (const OwnColumn<Line> &column : ownColumnTable<Line>()) {
        const QString name = QString::fromLatin1(column.name);
        if (column.text)
            line.*column.text = textOr(row, name, kEmptyLineText);
        else
            line.*column.optionalText = optionalText(row, name);
    }
    line.createdAt = requiredTime(row, QStringLiteral("created_at"));
    line.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    return line;
}

template <typename Line>
ColumnMap ownMap(const Line &line)
{
    ColumnMap map;
    for (const OwnColumn<Line> &column : ownColumnTable<Line>()) {
        const QString name = QString::fromLatin1(column.name);
        if (column.text) {
            const QString &text = line.*column.text;
            map.set(name, text.isNull() ? kEmptyLineText : text);
        } else {
            map.set(name, nullable(line.*column.optionalText));
        }
    }
    return map;
}

template <typename Line>
ColumnMap fullMap(const Line &line)
{
    ColumnMap map{{QStringLiteral("id"), line.id},
                  {QStringLiteral("document_id"), line.documentId},
                  {QStringLiteral("sort_order"), line.sortOrder}};
    // Bound to a local: a range-for over a temporary's member would outlive the temporary.
    const ColumnMap own = ownMap(line);
    for (const auto &[column, value] : own.entries())
        map.set(column, value);
    map.set(QStringLiteral("created_at"), timeValue(line.createdAt));
    map.set(QStringLiteral("updated_at"), timeValue(line.updatedAt));
    return map;
}

} // namespace

WorkOrderOperation WorkOrderOperation::fromMap(const ColumnMap &row)
{
    return readLine<WorkOrderOperation>(row);
}
ColumnMap WorkOrderOperation::toMap() const
{
    return fullMap(*this);
}
ColumnMap WorkOrderOperation::ownColumns() const
{
    return ownMap(*this);
}

WorkOrderCostLine WorkOrderCostLine::fromMap(const ColumnMap &row)
{
    return readLine<WorkOrderCostLine>(row);
}
ColumnMap WorkOrderCostLine::toMap() const
{
    return fullMap(*this);
}
ColumnMap WorkOrderCostLine::ownColumns() const
{
    return ownMap(*this);
}

WorkOrderMaterial WorkOrderMaterial::fromMap(const ColumnMap &row)
{
    return readLine<WorkOrderMaterial>(row);
}
ColumnMap WorkOrderMaterial::toMap() const
{
    return fullMap(*this);
}
ColumnMap WorkOrderMaterial::ownColumns() const
{
    return ownMap(*this);
}

WorkOrderPeriod WorkOrderPeriod::fromMap(const ColumnMap &row)
{
    return readLine<WorkOrderPeriod>(row);
}
ColumnMap WorkOrderPeriod::toMap() const
{
    return fullMap(*this);
}
ColumnMap WorkOrderPeriod::ownColumns() const
{
    return ownMap(*this);
}

WorkOrderLineRecord workOrderLineFromMap(WorkOrderLineKind kind, const ColumnMap &row)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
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

const QList<StandardCostLine> &standardCostLines()
{
    static const QList<StandardCostLine> lines{
        {QStringLiteral("Время в пути"), QStringLiteral("ч")},
        {QStringLiteral("Выполненные работы"), QStringLiteral("н/ч")},
        {QStringLiteral("Пробег автомобиля"), QStringLiteral("км")},
        {QStringLiteral("Прочие расходы"), QStringLiteral("шт")},
    };
    return lines;
}

} // namespace kelmor
