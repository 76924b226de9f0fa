#include "features/documents/data/work_order_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/record_deleted_error.h"
#include "core/database/row_writes.h"
#include "features/documents/data/document_repository.h"

namespace kelmor {

WorkOrderRepository::WorkOrderRepository(AppDatabase &database, DocumentRepository &documents)
    : m_database(database), m_documents(documents)
{
}

template <typename Line>
QList<Line> WorkOrderRepository::linesIn(SqlConnection &connection, const QString &documentId)
{
    const std::vector<SqlRow> rows =
        connection.query(QStringLiteral("SELECT * FROM %1 WHERE document_id = ? AND deleted_at IS NULL "
                                        "ORDER BY sort_order ASC, created_at ASC")
                             .arg(workOrderLineTable(Line::kind)),
                         {documentId});
    QList<Line> result;
    result.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows)
        result.append(Line::fromMap(ColumnMap::fromRow(row)));
    return result;
}

template QList<WorkOrderOperation> WorkOrderRepository::linesIn(SqlConnection &, const QString &);
template QList<WorkOrderCostLine> WorkOrderRepository::linesIn(SqlConnection &, const QString &);
template QList<WorkOrderMaterial> WorkOrderRepository::linesIn(SqlConnection &, const QString &);
template QList<WorkOrderPeriod> WorkOrderRepository::linesIn(SqlConnection &, const QString &);

template <typename Line>
QCoro::Task<QList<Line>> WorkOrderRepository::lines(QString documentId)
{
    return m_database.run([documentId](SqlConnection &c) { return linesIn<Line>(c, documentId); });
}

QCoro::Task<QList<WorkOrderOperation>> WorkOrderRepository::operations(QString documentId)
{
    return lines<WorkOrderOperation>(std::move(documentId));
}

QCoro::Task<QList<WorkOrderCostLine>> WorkOrderRepository::costLines(QString documentId)
{
    return lines<WorkOrderCostLine>(std::move(documentId));
}

QCoro::Task<QList<WorkOrderMaterial>> WorkOrderRepository::materials(QString documentId)
{
    return lines<WorkOrderMaterial>(std::move(documentId));
}

QCoro::Task<QList<WorkOrderPeriod>> WorkOrderRepository::periods(QString documentId)
{
    return lines<WorkOrderPeriod>(std::move(documentId));
}

QCoro::Task<std::optional<WorkOrderLineRecord>> WorkOrderRepository::byId(WorkOrderLineKind kind, QString id)
{
    const QString table = workOrderLineTable(kind);
    auto read = m_database.run([table, id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND deleted_at IS NULL LIMIT 1").arg(table),
                          {id});
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return workOrderLineFromMap(kind, ColumnMap::fromRow(*row));
}

void WorkOrderRepository::writeLine(SqlConnection &c, const ChangeRecorder &recorder, const QString &table,
                                    const QString &lineId, const QString &documentId, const QString &now,
                                    const ColumnMap &ownColumns)
{
    // The existing line and the next sort order are read in the writing transaction,
    // so two new lines of one document never share a sort order.
    const auto existing = c.queryOne(
        QStringLiteral("SELECT sort_order, created_at, deleted_at FROM %1 WHERE id = ?").arg(table), {lineId});
    // Writing over a deleted line would bring nothing back on screen and lose the edit
    // without a word.
    if (existing && !existing->isNull(QStringLiteral("deleted_at")))
        throw RecordDeletedError(table, lineId);
    QVariant sortOrder;
    QVariant createdAt = now;
    if (existing) {
        sortOrder = existing->integer(QStringLiteral("sort_order"));
        createdAt = existing->value(QStringLiteral("created_at"));
    } else {
        const QVariant max =
            c.scalar(QStringLiteral(
                         "SELECT MAX(sort_order) AS max_order FROM %1 WHERE document_id = ? AND deleted_at IS NULL")
                         .arg(table),
                     {documentId});
        sortOrder = (max.isValid() ? max.toLongLong() : 0) + 1;
    }
    ColumnMap row{{QStringLiteral("id"), lineId},
                  {QStringLiteral("document_id"), documentId},
                  {QStringLiteral("sort_order"), sortOrder}};
    for (const auto &entry : ownColumns.entries())
        row.set(entry.first, entry.second);
    row.set(QStringLiteral("created_at"), createdAt);
    row.set(QStringLiteral("updated_at"), now);

    // An existing row is updated in place so that its synchronisation columns stay.
    upsertRow(c, table, row);
    recorder.markUpsert(c, table, lineId);
}

QCoro::Task<QString> WorkOrderRepository::save(WorkOrderLineKind kind, QString documentId, std::optional<QString> id,
                                               ColumnMap ownColumns)
{
    const QString table = workOrderLineTable(kind);
    const QString lineId = id.value_or(newUuidV4());
    const QString now = localIsoNow();
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([table, lineId, documentId, now, ownColumns, recorder](SqlConnection &c) {
        writeLine(c, recorder, table, lineId, documentId, now, ownColumns);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
    co_return lineId;
}

template <typename Line>
QCoro::Task<QString> WorkOrderRepository::saveLine(QString documentId, std::optional<QString> id, const Line &line)
{
    return save(Line::kind, std::move(documentId), std::move(id), line.ownColumns());
}

QCoro::Task<QString> WorkOrderRepository::saveOperation(QString documentId, std::optional<QString> defectReason,
                                                        std::optional<QString> laborHours, QString operationName,
                                                        std::optional<QString> id)
{
    return saveLine(std::move(documentId), std::move(id),
                    WorkOrderOperation{{}, std::move(defectReason), std::move(operationName), std::move(laborHours)});
}

QCoro::Task<QString> WorkOrderRepository::saveCostLine(QString documentId, QString name, std::optional<QString> unit,
                                                       std::optional<QString> id, std::optional<QString> quantity,
                                                       std::optional<QString> unitPrice,
                                                       std::optional<QString> totalPrice)
{
    return saveLine(
        std::move(documentId), std::move(id),
        WorkOrderCostLine{
            {}, std::move(name), std::move(unit), std::move(quantity), std::move(unitPrice), std::move(totalPrice)});
}

QCoro::Task<QString> WorkOrderRepository::saveMaterial(QString documentId, QString articleOrName,
                                                       std::optional<QString> unit, std::optional<QString> quantity,
                                                       std::optional<QString> unitPrice,
                                                       std::optional<QString> totalPrice, std::optional<QString> partId,
                                                       std::optional<QString> id)
{
    return saveLine(std::move(documentId), std::move(id),
                    WorkOrderMaterial{{},
                                      std::move(articleOrName),
                                      std::move(unit),
                                      std::move(quantity),
                                      std::move(unitPrice),
                                      std::move(totalPrice),
                                      std::move(partId)});
}

QCoro::Task<QString> WorkOrderRepository::savePeriod(QString documentId, std::optional<QString> workDate,
                                                     std::optional<QString> startTime, std::optional<QString> endTime,
                                                     std::optional<QString> comment, std::optional<QString> id)
{
    return saveLine(
        std::move(documentId), std::move(id),
        WorkOrderPeriod{{}, std::move(workDate), std::move(startTime), std::move(endTime), std::move(comment)});
}

QCoro::Task<> WorkOrderRepository::deleteLine(WorkOrderLineKind kind, QString documentId, QString id)
{
    const QString table = workOrderLineTable(kind);
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([table, documentId, id, recorder](SqlConnection &c) {
        recorder.markDelete(c, table, id);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

QCoro::Task<> WorkOrderRepository::seedStandardCostLines(QString documentId)
{
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, recorder](SqlConnection &c) {
        if (seedStandardCostLinesIn(c, recorder, documentId))
            DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

bool WorkOrderRepository::seedStandardCostLinesIn(SqlConnection &c, const ChangeRecorder &recorder,
                                                  const QString &documentId)
{
    const QVariant live = c.scalar(
        QStringLiteral("SELECT COUNT(*) FROM work_order_cost_lines WHERE document_id = ? AND deleted_at IS NULL"),
        {documentId});
    if (live.toLongLong() > 0)
        return false;
    const QString table = workOrderLineTable(WorkOrderLineKind::CostLine);
    const QString now = localIsoNow();
    for (const StandardCostLine &line : standardCostLines()) {
        WorkOrderCostLine row;
        row.name = line.name;
        row.unit = line.unit;
        writeLine(c, recorder, table, newUuidV4(), documentId, now, row.ownColumns());
    }
    return true;
}

} // namespace kelmor
