/*
 * Reads, stores and deletes the operation, cost, material and period lines of a work order. The
 * typed readers go through listLines(), which turns rows into records of the requested kind, and
 * linesOf() then unpacks them. The typed savers build a line, take only its own columns from
 * toMap() and hand them to save(), which decides id, sort order and timestamps. A save or delete
 * writes the line and its change mark in one transaction and touches the owning document
 * afterwards. The reads here skip rows whose deleted_at is set.
 */
#include "features/work_order/data/work_order_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/documents/data/document_repository.h"

namespace kelmor {
namespace {

// Unpacks records into their concrete line type, keeping their order. T must match the kind the
// records were read with: std::get throws std::bad_variant_access on a record that holds another
// type. The typed readers below keep the two in step, for example WorkOrderLineKind::Period with
// WorkOrderPeriod.
template <typename T>
QList<T> linesOf(const QList<WorkOrderLineRecord> &records)
{
    QList<T> lines;
    lines.reserve(records.size());
    for (const WorkOrderLineRecord &record : records)
        lines.append(std::get<T>(record));
    return lines;
}

} // namespace

WorkOrderRepository::WorkOrderRepository(AppDatabase &database, DocumentRepository &documents)
    : m_database(database), m_documents(documents)
{
}

// The parameters are taken by value because a coroutine keeps them in its frame across suspension;
// a reference could dangle by the time the query runs. An unknown document gives an empty list.
QCoro::Task<QList<WorkOrderLineRecord>> WorkOrderRepository::listLines(WorkOrderLineKind kind, QString documentId)
{
    const QString table = workOrderLineTable(kind);
    // The table name is put into the text because SQL cannot bind identifiers, while the document
    // id is bound as a value. created_at settles the order of lines that have the same sort_order.
    auto read = m_database.run([table, documentId](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT * FROM %1 WHERE document_id = ? AND deleted_at IS NULL "
                                      "ORDER BY sort_order ASC, created_at ASC")
                           .arg(table),
                       {documentId});
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<WorkOrderLineRecord> records;
    records.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows)
        records.append(workOrderLineFromMap(kind, ColumnMap::fromRow(row)));
    co_return records;
}

// This and the three readers below differ only in the kind and the line type, which have to be
// changed together.
QCoro::Task<QList<WorkOrderOperation>> WorkOrderRepository::operations(QString documentId)
{
    auto read = listLines(WorkOrderLineKind::Operation, std::move(documentId));
    const QList<WorkOrderLineRecord> records = co_await std::move(read);
    co_return linesOf<WorkOrderOperation>(records);
}

QCoro::Task<QList<WorkOrderCostLine>> WorkOrderRepository::costLines(QString documentId)
{
    auto read = listLines(WorkOrderLineKind::CostLine, std::move(documentId));
    const QList<WorkOrderLineRecord> records = co_await std::move(read);
    co_return linesOf<WorkOrderCostLine>(records);
}

QCoro::Task<QList<WorkOrderMaterial>> WorkOrderRepository::materials(QString documentId)
{
    auto read = listLines(WorkOrderLineKind::Material, std::move(documentId));
    const QList<WorkOrderLineRecord> records = co_await std::move(read);
    co_return linesOf<WorkOrderMaterial>(records);
}

QCoro::Task<QList<WorkOrderPeriod>> WorkOrderRepository::periods(QString documentId)
{
    auto read = listLines(WorkOrderLineKind::Period, std::move(documentId));
    const QList<WorkOrderLineRecord> records = co_await std::move(read);
    co_return linesOf<WorkOrderPeriod>(records);
}

// Gives nullopt both for an id that is not in the table and for a line marked as deleted, so a
// caller cannot tell the two apart.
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

// Inserts or updates one line and returns its id, which is a new UUID when none was passed.
// ownColumns holds just the columns particular to the kind; the shared ones are added here. An
// existing line is found by id alone and document_id is among the updated columns, so saving it
// under another document moves it there.
QCoro::Task<QString> WorkOrderRepository::save(WorkOrderLineKind kind, QString documentId, std::optional<QString> id,
                                               ColumnMap ownColumns)
{
    const QString table = workOrderLineTable(kind);
    const QString lineId = id.value_or(newUuidV4());
    // Taken once, so that a new line gets the same created_at and updated_at.
    const QString now = localIsoNow();
    // Copied so that the lambda holds its own recorder and does not depend on this object.
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([table, lineId, documentId, now, ownColumns, recorder](SqlConnection &c) {
        // The existing line and the next sort order are read in the writing transaction,
        // so two new lines of one document never share a sort order.
        const auto existing = c.queryOne(
            QStringLiteral("SELECT sort_order, created_at FROM %1 WHERE id = ? AND deleted_at IS NULL").arg(table),
            {lineId});
        QVariant sortOrder;
        QVariant createdAt = now;
        // An edited line keeps its place and its creation time; only a new one gets a number and
        // the current time.
        if (existing) {
            sortOrder = existing->integer(QStringLiteral("sort_order"));
            createdAt = existing->value(QStringLiteral("created_at"));
        } else {
            const QVariant max =
                c.scalar(QStringLiteral(
                             "SELECT MAX(sort_order) AS max_order FROM %1 WHERE document_id = ? AND deleted_at IS NULL")
                             .arg(table),
                         {documentId});
            // New lines go to the end: with a highest order of 4 the line gets 5, and in a
            // document without lines it gets 1. Deleted lines do not count, so if 3 of 1, 2, 3 was
            // deleted, the next line takes 3 again.
            sortOrder = (max.isValid() ? max.toLongLong() : 0) + 1;
        }
        ColumnMap row{{QStringLiteral("id"), lineId},
                      {QStringLiteral("document_id"), documentId},
                      {QStringLiteral("sort_order"), sortOrder}};
        for (const auto &entry : ownColumns.entries())
            row.set(entry.first, entry.second);
        // The timestamps are set after the own columns and come from this method, not from the
        // caller.
        row.set(QStringLiteral("created_at"), createdAt);
        row.set(QStringLiteral("updated_at"), now);

        // An existing row is updated in place so that its synchronisation columns stay.
        QStringList updates;
        // Builds one assignment per column, such as "unit = excluded.unit", where excluded is the
        // row the insert tried to add. The id is left out because it is the key on which the
        // conflict was found.
        for (const QString &column : row.columns()) {
            if (column != QLatin1String("id"))
                updates.append(QStringLiteral("%1 = excluded.%1").arg(column));
        }
        // The texts are passed to a single arg() call, which replaces the markers in one pass, so
        // a percent sign in one text is not taken for the marker of another.
        c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(id) DO UPDATE SET %4")
                      .arg(table, row.columns().join(QStringLiteral(", ")), sqlPlaceholders(row.size()),
                           updates.join(QStringLiteral(", "))),
                  row.values());
        // Recorded on the same connection inside the transaction, so the line and its change mark
        // are stored together or not at all.
        recorder.markUpsert(c, table, lineId);
    });
    co_await std::move(write);
    // Reached only when the transaction succeeded, since a failed one throws at the co_await
    // above. The lambda took a copy of documentId, so it is still intact here.
    auto touch = m_documents.touch(documentId);
    co_await std::move(touch);
    co_return lineId;
}

// Writes the three columns in full: on an existing line an argument left as nullopt replaces the
// stored value instead of keeping it. Callers editing one field must pass the others too.
QCoro::Task<QString> WorkOrderRepository::saveOperation(QString documentId, std::optional<QString> defectReason,
                                                        std::optional<QString> laborHours, QString operationName,
                                                        std::optional<QString> id)
{
    WorkOrderOperation line;
    line.defectReason = defectReason;
    line.operationName = operationName;
    line.laborHours = laborHours;
    ColumnMap own = line.toMap();
    // Only the own columns are picked. The map of this freshly built line also carries an id,
    // document id, sort order and times that were never filled in, and these must not reach
    // save().
    ColumnMap columns{{QStringLiteral("defect_reason"), own.value(QStringLiteral("defect_reason"))},
                      {QStringLiteral("operation_name"), own.value(QStringLiteral("operation_name"))},
                      {QStringLiteral("labor_hours"), own.value(QStringLiteral("labor_hours"))}};
    auto write = save(WorkOrderLineKind::Operation, std::move(documentId), std::move(id), std::move(columns));
    const QString saved = co_await std::move(write);
    co_return saved;
}

QCoro::Task<QString> WorkOrderRepository::saveCostLine(QString documentId, QString name, std::optional<QString> unit,
                                                       std::optional<QString> id, std::optional<QString> quantity,
                                                       std::optional<QString> unitPrice,
                                                       std::optional<QString> totalPrice)
{
    WorkOrderCostLine line;
    line.name = name;
    line.unit = unit;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.totalPrice = totalPrice;
    const ColumnMap all = line.toMap();
    ColumnMap columns;
    // Going through toMap() gives the values the same null handling as the line type has
    // elsewhere. A new column of the line has to be added to this list as well, or it is not
    // stored.
    for (const char *column : {"name", "unit", "quantity", "unit_price", "total_price"})
        columns.set(QString::fromLatin1(column), all.value(QString::fromLatin1(column)));
    auto write = save(WorkOrderLineKind::CostLine, std::move(documentId), std::move(id), std::move(columns));
    const QString saved = co_await std::move(write);
    co_return saved;
}

// The total is stored as passed and not worked out from quantity and unit price. partId is written
// like the other columns, so leaving it out on an edit drops the line's stored part.
QCoro::Task<QString> WorkOrderRepository::saveMaterial(QString documentId, QString articleOrName,
                                                       std::optional<QString> unit, std::optional<QString> quantity,
                                                       std::optional<QString> unitPrice,
                                                       std::optional<QString> totalPrice, std::optional<QString> partId,
                                                       std::optional<QString> id)
{
    WorkOrderMaterial line;
    line.articleOrName = articleOrName;
    line.unit = unit;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.totalPrice = totalPrice;
    line.partId = partId;
    const ColumnMap all = line.toMap();
    ColumnMap columns;
    for (const char *column : {"article_or_name", "unit", "quantity", "unit_price", "total_price", "part_id"})
        columns.set(QString::fromLatin1(column), all.value(QString::fromLatin1(column)));
    auto write = save(WorkOrderLineKind::Material, std::move(documentId), std::move(id), std::move(columns));
    const QString saved = co_await std::move(write);
    co_return saved;
}

// Date and times are passed on as text; this method does not check that the end comes after the
// start.
QCoro::Task<QString> WorkOrderRepository::savePeriod(QString documentId, std::optional<QString> workDate,
                                                     std::optional<QString> startTime, std::optional<QString> endTime,
                                                     std::optional<QString> comment, std::optional<QString> id)
{
    WorkOrderPeriod line;
    line.workDate = workDate;
    line.startTime = startTime;
    line.endTime = endTime;
    line.comment = comment;
    const ColumnMap all = line.toMap();
    ColumnMap columns;
    for (const char *column : {"work_date", "start_time", "end_time", "comment"})
        columns.set(QString::fromLatin1(column), all.value(QString::fromLatin1(column)));
    auto write = save(WorkOrderLineKind::Period, std::move(documentId), std::move(id), std::move(columns));
    const QString saved = co_await std::move(write);
    co_return saved;
}

// The line is found by kind and id; documentId only says which document to touch, so the caller
// must pass the one the line belongs to.
QCoro::Task<> WorkOrderRepository::deleteLine(WorkOrderLineKind kind, QString documentId, QString id)
{
    const QString table = workOrderLineTable(kind);
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([table, id, recorder](SqlConnection &c) { recorder.markDelete(c, table, id); });
    co_await std::move(write);
    auto touch = m_documents.touch(std::move(documentId));
    co_await std::move(touch);
}

// Gives a document without cost lines the standard ones, with name and unit only. One cost line is
// enough to skip the whole step, so repeated calls add no duplicates, but a document whose cost
// lines were all deleted is filled again.
QCoro::Task<> WorkOrderRepository::seedStandardCostLines(QString documentId)
{
    auto read = costLines(documentId);
    const QList<WorkOrderCostLine> existing = co_await std::move(read);
    if (!existing.isEmpty())
        co_return;
    for (const StandardCostLine &line : standardCostLines()) {
        // Each save is awaited before the next starts, so the lines get their sort orders in list
        // order, 1 to 4 for the current list.
        auto write = saveCostLine(documentId, line.name, line.unit);
        co_await std::move(write);
    }
}

} // namespace kelmor
