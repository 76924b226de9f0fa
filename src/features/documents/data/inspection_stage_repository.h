#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/domain/child_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// The texts of an inspection stage as the editor hands them over (already trimmed).
struct InspectionStageFields {
    QString title;
    std::optional<QString> comment;
    std::optional<QString> conclusion;
};

// The inspection stages of a document (`inspection_stages`): the same ordered list as
// DefectRepository, with number = sort_order = 1..n over the live rows.
class InspectionStageRepository {
public:
    InspectionStageRepository(AppDatabase &database, DocumentRepository &documents);

    // Live stages, "sort_order ASC, number ASC".
    QCoro::Task<QList<InspectionStage>> list(QString documentId);
    QCoro::Task<std::optional<InspectionStage>> byId(QString id);

    // As DefectRepository::save.
    QCoro::Task<QString> save(QString documentId, std::optional<QString> id, InspectionStageFields fields);
    // As DefectRepository::move.
    QCoro::Task<> move(QString documentId, QString id, int offset);
    // As DefectRepository::remove; photos are removed first by PhotoRepository::deleteForStage.
    QCoro::Task<> remove(QString documentId, QString id);

private:
    AppDatabase &m_database;
    DocumentRepository &m_documents;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
