#pragma once

#include "core/database/column_map.h"
#include "features/documents/domain/work_order_line_kind.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace kelmor {

// What every line item has. Money, quantities, hours, dates and times are kept as the
// user typed them. The synchronisation columns are not carried.
struct WorkOrderLine {
    QString id;
    QString documentId;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
};

// Each record's own columns are one column table (work_order_lines.cpp) that drives
// fromMap, toMap and ownColumns. fromMap throws RecordReadError when `id`,
// `document_id`, `created_at` or `updated_at` is missing, or a column holds a value of
// the wrong kind. toMap writes id, document_id, sort_order, the own columns, created_at,
// updated_at; ownColumns the own columns alone, in table order.

struct WorkOrderOperation : WorkOrderLine {
    std::optional<QString> defectReason;
    QString operationName;
    std::optional<QString> laborHours;

    static constexpr WorkOrderLineKind kind = WorkOrderLineKind::Operation;
    static WorkOrderOperation fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
    ColumnMap ownColumns() const;
};

struct WorkOrderCostLine : WorkOrderLine {
    QString name;
    std::optional<QString> unit;
    std::optional<QString> quantity;
    std::optional<QString> unitPrice;
    std::optional<QString> totalPrice;

    static constexpr WorkOrderLineKind kind = WorkOrderLineKind::CostLine;
    static WorkOrderCostLine fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
    ColumnMap ownColumns() const;
};

struct WorkOrderMaterial : WorkOrderLine {
    QString articleOrName;
    std::optional<QString> unit;
    std::optional<QString> quantity;
    std::optional<QString> unitPrice;
    std::optional<QString> totalPrice;
    // A `parts` row chosen from the directory.
    std::optional<QString> partId;

    static constexpr WorkOrderLineKind kind = WorkOrderLineKind::Material;
    static WorkOrderMaterial fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
    ColumnMap ownColumns() const;
};

struct WorkOrderPeriod : WorkOrderLine {
    std::optional<QString> workDate;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<QString> comment;

    static constexpr WorkOrderLineKind kind = WorkOrderLineKind::Period;
    static WorkOrderPeriod fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
    ColumnMap ownColumns() const;
};

// A line of any kind, as read by kind.
using WorkOrderLineRecord = std::variant<WorkOrderOperation, WorkOrderCostLine, WorkOrderMaterial, WorkOrderPeriod>;

WorkOrderLineRecord workOrderLineFromMap(WorkOrderLineKind kind, const ColumnMap &row);

// The cost lines every new work order starts with: name and unit.
struct StandardCostLine {
    QString name;
    QString unit;
};
const QList<StandardCostLine> &standardCostLines();

} // namespace kelmor
