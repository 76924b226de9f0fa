#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/application/photo_storage_service.h"
#include "features/documents/domain/child_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// The photographs of documents (`document_photos`) and their files. A photo belongs to
// the document in general, to a defect or to an inspection stage. Every write is one
// transaction with its change records and the document's touch.
//
// Missing source files and unknown photos throw PhotoArgumentError.
class PhotoRepository {
public:
    PhotoRepository(AppDatabase &database, DocumentRepository &documents, PhotoStorageService storage = {});

    // Live photos of exactly that owner (no ids: the general photos), ordered
    // "sort_order ASC, created_at ASC".
    QCoro::Task<QList<DocumentPhoto>> list(QString documentId, std::optional<QString> defectId = std::nullopt,
                                           std::optional<QString> inspectionStageId = std::nullopt);
    QCoro::Task<std::optional<DocumentPhoto>> byId(QString id);
    // Owner id -> number of live photos; owners without photos are absent.
    QCoro::Task<QHash<QString, int>> countsByDefect(QString documentId);
    QCoro::Task<QHash<QString, int>> countsByStage(QString documentId);

    // The photograph counts of a document inside the caller's closure on the database
    // worker: the general ones, and those of each defect and each stage.
    struct Counts {
        int general = 0;
        QHash<QString, int> byDefect;
        QHash<QString, int> byStage;
    };
    static Counts countsIn(SqlConnection &connection, const QString &documentId);

    // Copies the file into the owner's folder and inserts its row at the end of the
    // owner's list. The photo type defaults to "defect", "inspection_stage" or "general".
    QCoro::Task<QString> addFromPath(QString documentId, QString sourcePath, std::optional<QString> defectId,
                                     std::optional<QString> inspectionStageId, std::optional<QString> photoType);
    // Puts a new image in place of the photo's, keeping its id, owner, order and comment.
    // The annotated copy goes (its path is emptied); the mark rows stay, so the editor
    // shows them over the new picture and the next save renders a new copy.
    QCoro::Task<> replace(QString documentId, QString photoId, QString sourcePath);
    // Records (or, with none, clears) the annotated copy.
    QCoro::Task<> updateAnnotatedPath(QString documentId, QString photoId, std::optional<QString> path);
    // Soft-deletes the photo with its annotation rows, then removes its files.
    QCoro::Task<> remove(QString documentId, QString photoId);
    QCoro::Task<> deleteForDefect(QString documentId, QString defectId);
    QCoro::Task<> deleteForStage(QString documentId, QString stageId);

    // Writes the annotated copy's path (none: cleared) inside the caller's transaction.
    static void recordAnnotatedPath(SqlConnection &connection, const ChangeRecorder &recorder, const QString &photoId,
                                    const std::optional<QString> &path);
    // Removes files whose rows no longer name them (the rows are committed); `keep` stays.
    // A removal that fails goes to the removal-failure handler.
    QCoro::Task<> deleteFiles(QList<std::optional<QString>> paths, QString keep);

    // Told about photo files left in place after their rows were committed.
    void setRemovalFailureHandler(RemovalFailureHandler handler) { m_removalFailed = std::move(handler); }

private:
    QCoro::Task<QHash<QString, int>> countsByColumn(QString documentId, QString column);
    static QHash<QString, int> countsByColumnIn(SqlConnection &connection, const QString &documentId,
                                                const QString &column);

    AppDatabase &m_database;
    DocumentRepository &m_documents;
    PhotoStorageService m_storage;
    ChangeRecorder m_recorder;
    RemovalFailureHandler m_removalFailed;
};

} // namespace kelmor
