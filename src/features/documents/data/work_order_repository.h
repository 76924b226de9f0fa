#pragma once

#include "core/database/column_map.h"
#include "core/sync/change_recorder.h"
#include "features/documents/domain/work_order_line_kind.h"
#include "features/documents/domain/work_order_lines.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// The line items of work orders and work completion acts. Each save or delete is one
// transaction with its change record, followed by a touch of the document.
class WorkOrderRepository {
public:
    WorkOrderRepository(AppDatabase &database, DocumentRepository &documents);

    // Live lines of a document, by sort order, then creation time.
    QCoro::Task<QList<WorkOrderOperation>> operations(QString documentId);
    QCoro::Task<QList<WorkOrderCostLine>> costLines(QString documentId);
    QCoro::Task<QList<WorkOrderMaterial>> materials(QString documentId);
    QCoro::Task<QList<WorkOrderPeriod>> periods(QString documentId);
    // The live lines of one kind (WorkOrderOperation, WorkOrderCostLine, WorkOrderMaterial,
    // WorkOrderPeriod) inside the caller's closure on the database worker.
    template <typename Line>
    static QList<Line> linesIn(SqlConnection &connection, const QString &documentId);

    QCoro::Task<std::optional<WorkOrderLineRecord>> byId(WorkOrderLineKind kind, QString id);

    // Each save returns the line's id. Without an id a new line is added after the last
    // live one; with the id of a live line that line is rewritten and keeps its sort
    // order and creation time. Every field not given is stored as NULL.
    QCoro::Task<QString> saveOperation(QString documentId, std::optional<QString> defectReason,
                                       std::optional<QString> laborHours, QString operationName,
                                       std::optional<QString> id = std::nullopt);
    QCoro::Task<QString> saveCostLine(QString documentId, QString name, std::optional<QString> unit,
                                      std::optional<QString> id = std::nullopt,
                                      std::optional<QString> quantity = std::nullopt,
                                      std::optional<QString> unitPrice = std::nullopt,
                                      std::optional<QString> totalPrice = std::nullopt);
    QCoro::Task<QString> saveMaterial(QString documentId, QString articleOrName, std::optional<QString> unit,
                                      std::optional<QString> quantity, std::optional<QString> unitPrice,
                                      std::optional<QString> totalPrice, std::optional<QString> partId,
                                      std::optional<QString> id = std::nullopt);
    QCoro::Task<QString> savePeriod(QString documentId, std::optional<QString> workDate,
                                    std::optional<QString> startTime, std::optional<QString> endTime,
                                    std::optional<QString> comment, std::optional<QString> id = std::nullopt);

    // Soft-deletes the line (recorded for sync) and touches the document. The other
    // lines keep their sort orders.
    QCoro::Task<> deleteLine(WorkOrderLineKind kind, QString documentId, QString id);

    // Gives a document without live cost lines the four standard ones, in order, in one
    // transaction.
    QCoro::Task<> seedStandardCostLines(QString documentId);
    // The same inside the caller's transaction; false when the document had cost lines.
    static bool seedStandardCostLinesIn(SqlConnection &connection, const ChangeRecorder &recorder,
                                        const QString &documentId);

private:
    static void writeLine(SqlConnection &connection, const ChangeRecorder &recorder, const QString &table,
                          const QString &lineId, const QString &documentId, const QString &now,
                          const ColumnMap &ownColumns);
    // The live lines of one record type, as the public lists describe.
    template <typename Line>
    QCoro::Task<QList<Line>> lines(QString documentId);
    // Writes all own columns of `line` (Line::ownColumns) under its kind's table.
    template <typename Line>
    QCoro::Task<QString> saveLine(QString documentId, std::optional<QString> id, const Line &line);
    // Writes the line's columns; `row` holds the own columns only. The sort order and
    // creation time are settled inside the writing transaction.
    QCoro::Task<QString> save(WorkOrderLineKind kind, QString documentId, std::optional<QString> id, ColumnMap row);

    AppDatabase &m_database;
    DocumentRepository &m_documents;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
