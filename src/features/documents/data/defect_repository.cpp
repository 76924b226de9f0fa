#include "features/documents/data/defect_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/documents/data/defect_stage_ordering.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/column_reading.h"

namespace kelmor {
namespace {

const QString kTable = QStringLiteral("defects");

} // namespace

DefectRepository::DefectRepository(AppDatabase &database, DocumentRepository &documents)
    : m_database(database), m_documents(documents)
{
}

QCoro::Task<QList<Defect>> DefectRepository::list(QString documentId)
{
    auto read = m_database.run([documentId](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT * FROM defects WHERE document_id = ? AND deleted_at IS NULL "
                                      "ORDER BY sort_order ASC, number ASC"),
                       {documentId});
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<Defect> defects;
    for (const SqlRow &row : rows)
        defects.append(Defect::fromMap(ColumnMap::fromRow(row)));
    co_return defects;
}

QCoro::Task<std::optional<Defect>> DefectRepository::byId(QString id)
{
    auto read = m_database.run([id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM defects WHERE id = ? AND deleted_at IS NULL LIMIT 1"), {id});
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return Defect::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<QString> DefectRepository::save(QString documentId, std::optional<QString> id, DefectFields fields)
{
    const QString defectId = id.value_or(newUuidV4());
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, defectId, fields, recorder](SqlConnection &c) {
        using namespace columns;
        const QDateTime now = localNow();
        switch (ordered_rows::rowState(c, kTable, defectId)) {
        case ordered_rows::RowState::Deleted:
            return false;
        case ordered_rows::RowState::Live:
            c.execute(
                QStringLiteral("UPDATE defects SET object_group = ?, category = ?, description = ?, severity = ?, "
                               "recommendation = ?, comment = ?, updated_at = ? WHERE id = ?"),
                {nullable(fields.objectGroup), nullable(fields.category), fields.description, nullable(fields.severity),
                 nullable(fields.recommendation), nullable(fields.comment), timeValue(now), defectId});
            break;
        case ordered_rows::RowState::Missing: {
            Defect defect;
            defect.id = defectId;
            defect.documentId = documentId;
            defect.number = ordered_rows::nextPosition(c, kTable, documentId);
            defect.sortOrder = defect.number;
            defect.objectGroup = fields.objectGroup;
            defect.category = fields.category;
            defect.description = fields.description;
            defect.severity = fields.severity;
            defect.recommendation = fields.recommendation;
            defect.comment = fields.comment;
            defect.createdAt = now;
            defect.updatedAt = now;
            const ColumnMap row = defect.toMap();
            c.execute(QStringLiteral("INSERT INTO defects (%1) VALUES (%2)")
                          .arg(row.columns().join(QStringLiteral(", ")), sqlPlaceholders(row.size())),
                      row.values());
            break;
        }
        }
        recorder.markUpsert(c, kTable, defectId);
        return true;
    });
    const bool written = co_await std::move(write);
    if (written) {
        auto touch = m_documents.touch(documentId);
        co_await std::move(touch);
    }
    co_return defectId;
}

QCoro::Task<> DefectRepository::move(QString documentId, QString id, int offset)
{
    auto moving = ordered_rows::moveAndTouch(m_database, m_documents, m_recorder, kTable, documentId, id, offset);
    co_await std::move(moving);
}

QCoro::Task<> DefectRepository::remove(QString documentId, QString id)
{
    auto removing = ordered_rows::removeAndTouch(m_database, m_documents, m_recorder, kTable, documentId, id);
    co_await std::move(removing);
}

} // namespace kelmor
