#include "features/documents/data/defect_stage_ordering.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "features/documents/data/document_repository.h"
#include "core/sync/change_recorder.h"

namespace kelmor::ordered_rows {

QStringList liveIds(SqlConnection &c, const QString &table, const QString &documentId)
{
    QStringList ids;
    for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM %1 WHERE document_id = ? AND deleted_at IS NULL "
                                                    "ORDER BY sort_order ASC, number ASC")
                                         .arg(table),
                                     {documentId}))
        ids.append(row.text(QStringLiteral("id")));
    return ids;
}

qint64 nextPosition(SqlConnection &c, const QString &table, const QString &documentId)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE document_id = ? AND deleted_at IS NULL").arg(table),
                    {documentId})
               .toLongLong() +
           1;
}

void writePositions(SqlConnection &c, const ChangeRecorder &recorder, const QString &table, const QStringList &ids)
{
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const qint64 position = i + 1;
        c.execute(QStringLiteral("UPDATE %1 SET number = ?, sort_order = ?, updated_at = ? WHERE id = ?").arg(table),
                  {position, position, localIsoNow(), ids.at(i)});
        recorder.markUpsert(c, table, ids.at(i));
    }
}

bool move(SqlConnection &c, const ChangeRecorder &recorder, const QString &table, const QString &documentId,
          const QString &id, int offset)
{
    QStringList ids = liveIds(c, table, documentId);
    const qsizetype from = ids.indexOf(id);
    if (from < 0)
        return false;
    const qsizetype to = from + offset;
    if (to < 0 || to >= ids.size())
        return false;
    ids.move(from, to);
    writePositions(c, recorder, table, ids);
    return true;
}

void deleteAndRenumber(SqlConnection &c, const ChangeRecorder &recorder, const QString &table,
                       const QString &documentId, const QString &id)
{
    recorder.markDelete(c, table, id);
    writePositions(c, recorder, table, liveIds(c, table, documentId));
}

RowState rowState(SqlConnection &c, const QString &table, const QString &id)
{
    const auto row = c.queryOne(QStringLiteral("SELECT deleted_at FROM %1 WHERE id = ?").arg(table), {id});
    if (!row)
        return RowState::Missing;
    return row->isNull(QStringLiteral("deleted_at")) ? RowState::Live : RowState::Deleted;
}

QCoro::Task<> moveAndTouch(AppDatabase &database, DocumentRepository &documents, ChangeRecorder recorder,
                           QString table, QString documentId, QString id, int offset)
{
    Q_UNUSED(documents);
    auto write = database.transaction([table, documentId, id, offset, recorder](SqlConnection &c) {
        if (move(c, recorder, table, documentId, id, offset))
            DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

QCoro::Task<> removeAndTouch(AppDatabase &database, DocumentRepository &documents, ChangeRecorder recorder,
                             QString table, QString documentId, QString id)
{
    Q_UNUSED(documents);
    auto write = database.transaction([table, documentId, id, recorder](SqlConnection &c) {
        deleteAndRenumber(c, recorder, table, documentId, id);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

} // namespace kelmor::ordered_rows
