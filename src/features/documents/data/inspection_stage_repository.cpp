#include "features/documents/data/inspection_stage_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/documents/data/defect_stage_ordering.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/column_reading.h"

namespace kelmor {
namespace {

const QString kTable = QStringLiteral("inspection_stages");

} // namespace

InspectionStageRepository::InspectionStageRepository(AppDatabase &database, DocumentRepository &documents)
    : m_database(database), m_documents(documents)
{
}

QCoro::Task<QList<InspectionStage>> InspectionStageRepository::list(QString documentId)
{
    auto read = m_database.run([documentId](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT * FROM inspection_stages WHERE document_id = ? AND deleted_at IS NULL "
                                      "ORDER BY sort_order ASC, number ASC"),
                       {documentId});
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<InspectionStage> stages;
    for (const SqlRow &row : rows)
        stages.append(InspectionStage::fromMap(ColumnMap::fromRow(row)));
    co_return stages;
}

QCoro::Task<std::optional<InspectionStage>> InspectionStageRepository::byId(QString id)
{
    auto read = m_database.run([id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM inspection_stages WHERE id = ? AND deleted_at IS NULL LIMIT 1"),
                          {id});
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return InspectionStage::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<QString> InspectionStageRepository::save(QString documentId, std::optional<QString> id,
                                                     InspectionStageFields fields)
{
    const QString stageId = id.value_or(newUuidV4());
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, stageId, fields, recorder](SqlConnection &c) {
        using namespace columns;
        const QDateTime now = localNow();
        switch (ordered_rows::rowState(c, kTable, stageId)) {
        case ordered_rows::RowState::Deleted:
            return false;
        case ordered_rows::RowState::Live:
            c.execute(QStringLiteral("UPDATE inspection_stages SET title = ?, comment = ?, conclusion = ?, "
                                     "updated_at = ? WHERE id = ?"),
                      {fields.title.isNull() ? QStringLiteral("") : fields.title, nullable(fields.comment),
                       nullable(fields.conclusion), timeValue(now), stageId});
            break;
        case ordered_rows::RowState::Missing: {
            InspectionStage stage;
            stage.id = stageId;
            stage.documentId = documentId;
            stage.number = ordered_rows::nextPosition(c, kTable, documentId);
            stage.sortOrder = stage.number;
            stage.title = fields.title;
            stage.comment = fields.comment;
            stage.conclusion = fields.conclusion;
            stage.createdAt = now;
            stage.updatedAt = now;
            const ColumnMap row = stage.toMap();
            c.execute(QStringLiteral("INSERT INTO inspection_stages (%1) VALUES (%2)")
                          .arg(row.columns().join(QStringLiteral(", ")), sqlPlaceholders(row.size())),
                      row.values());
            break;
        }
        }
        recorder.markUpsert(c, kTable, stageId);
        return true;
    });
    const bool written = co_await std::move(write);
    if (written) {
        auto touch = m_documents.touch(documentId);
        co_await std::move(touch);
    }
    co_return stageId;
}

QCoro::Task<> InspectionStageRepository::move(QString documentId, QString id, int offset)
{
    auto moving = ordered_rows::moveAndTouch(m_database, m_documents, m_recorder, kTable, documentId, id, offset);
    co_await std::move(moving);
}

QCoro::Task<> InspectionStageRepository::remove(QString documentId, QString id)
{
    auto removing = ordered_rows::removeAndTouch(m_database, m_documents, m_recorder, kTable, documentId, id);
    co_await std::move(removing);
}

} // namespace kelmor
