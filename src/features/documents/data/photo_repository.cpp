/*
 * Keeps photo rows and the image files they name in step, although a transaction covers only the
 * rows. A new file is copied and hashed first, then its row is written together with the change
 * record and the document's touch; if that write fails, the copy is removed and the error thrown
 * on. Old files go after the commit, so a failed write does not leave a row naming a file that was
 * just removed. ownerCondition gives listing, the general count and the numbering of new photos
 * one notion of an owner, and the two bulk deletions run through remove photo by photo.
 */
#include "features/documents/data/photo_repository.h"

#include "core/common/captured_failure.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/column_reading.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "core/database/row_writes.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/domain/photo_argument_error.h"

#include <QFileInfo>

#include <exception>

namespace kelmor {
namespace {

const QString kPhotos = QStringLiteral("document_photos");
const QString kAnnotations = QStringLiteral("photo_annotations");

// The owner conditions shared by `list` and the sort order of a new photo.
QString ownerCondition(const std::optional<QString> &defectId, const std::optional<QString> &stageId,
                       QVariantList &params)
{
    // The first placeholder is the document id, which the caller must already have put into
    // `params`; the ids appended below follow the order of their placeholders. With a defect id
    // alone, the text ends in "defect_id = ? AND inspection_stage_id IS NULL" and `params` holds
    // two values.
    QString sql = QStringLiteral("document_id = ? AND deleted_at IS NULL");
    if (defectId) {
        sql += QStringLiteral(" AND defect_id = ?");
        params.append(*defectId);
    } else {
        // A missing id narrows the result instead of widening it. Without this test the general
        // list would also return the photos of defects.
        sql += QStringLiteral(" AND defect_id IS NULL");
    }
    if (stageId) {
        sql += QStringLiteral(" AND inspection_stage_id = ?");
        params.append(*stageId);
    } else {
        sql += QStringLiteral(" AND inspection_stage_id IS NULL");
    }
    return sql;
}

// Runs on the caller's connection, so the marks are deleted in the same transaction as their
// photo. Rows already deleted are left out and get no second change record.
void markAnnotationsDeleted(SqlConnection &c, const ChangeRecorder &recorder, const QString &photoId)
{
    for (const SqlRow &row : c.query(
             QStringLiteral("SELECT id FROM photo_annotations WHERE photo_id = ? AND deleted_at IS NULL"), {photoId}))
        recorder.markDelete(c, kAnnotations, row.text(QStringLiteral("id")));
}

void requireSource(const QString &sourcePath)
{
    // isFile is false for a directory as well as for a missing path, so both end in the same error
    // before anything has been copied or written.
    if (!QFileInfo(sourcePath).isFile())
        throw PhotoArgumentError(QStringLiteral("sourcePath"), QStringLiteral("File not found"), sourcePath);
}

// The defect is tested first, so it decides the type when both ids are given.
QString defaultPhotoType(const std::optional<QString> &defectId, const std::optional<QString> &stageId)
{
    if (defectId)
        return QStringLiteral("defect");
    if (stageId)
        return QStringLiteral("inspection_stage");
    return QStringLiteral("general");
}

} // namespace

PhotoRepository::PhotoRepository(AppDatabase &database, DocumentRepository &documents, PhotoStorageService storage)
    : m_database(database), m_documents(documents), m_storage(storage)
{
}

QCoro::Task<QList<DocumentPhoto>> PhotoRepository::list(QString documentId, std::optional<QString> defectId,
                                                        std::optional<QString> inspectionStageId)
{
    QVariantList params{documentId};
    const QString condition = ownerCondition(defectId, inspectionStageId, params);
    auto read = m_database.run([condition, params](SqlConnection &c) {
        // The condition put in for %1 is fixed text with placeholders; the ids themselves are
        // bound through `params`.
        return c.query(QStringLiteral("SELECT * FROM document_photos WHERE %1 ORDER BY sort_order ASC, created_at ASC")
                           .arg(condition),
                       params);
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<DocumentPhoto> photos;
    for (const SqlRow &row : rows)
        photos.append(DocumentPhoto::fromMap(ColumnMap::fromRow(row)));
    co_return photos;
}

QCoro::Task<std::optional<DocumentPhoto>> PhotoRepository::byId(QString id)
{
    // A soft-deleted photo reads like an unknown one. replace relies on this to refuse it, and
    // remove to find no files for it.
    auto read = m_database.run([id](SqlConnection &c) {
        return c.queryOne(QStringLiteral("SELECT * FROM document_photos WHERE id = ? AND deleted_at IS NULL LIMIT 1"),
                          {id});
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return DocumentPhoto::fromMap(ColumnMap::fromRow(*row));
}

QCoro::Task<QHash<QString, int>> PhotoRepository::countsByDefect(QString documentId)
{
    auto counts = countsByColumn(documentId, QStringLiteral("defect_id"));
    QHash<QString, int> result = co_await std::move(counts);
    co_return result;
}

QCoro::Task<QHash<QString, int>> PhotoRepository::countsByStage(QString documentId)
{
    auto counts = countsByColumn(documentId, QStringLiteral("inspection_stage_id"));
    QHash<QString, int> result = co_await std::move(counts);
    co_return result;
}

QCoro::Task<QHash<QString, int>> PhotoRepository::countsByColumn(QString documentId, QString column)
{
    return m_database.run([documentId, column](SqlConnection &c) { return countsByColumnIn(c, documentId, column); });
}

// Both places of %1 and the one in GROUP BY are filled by the same arg call. A photo with a defect
// and a stage would be counted once under each column, so the two maps need not add up to the
// number of photos.
QHash<QString, int> PhotoRepository::countsByColumnIn(SqlConnection &connection, const QString &documentId,
                                                      const QString &column)
{
    // `column` is one of the two fixed owner columns.
    const std::vector<SqlRow> rows =
        connection.query(QStringLiteral("SELECT %1 AS owner_id, COUNT(*) AS count FROM document_photos "
                                        "WHERE document_id = ? AND %1 IS NOT NULL AND deleted_at IS NULL GROUP BY %1")
                             .arg(column),
                         {documentId});
    QHash<QString, int> counts;
    for (const SqlRow &row : rows)
        counts.insert(row.text(QStringLiteral("owner_id")), int(row.integer(QStringLiteral("count"))));
    return counts;
}

PhotoRepository::Counts PhotoRepository::countsIn(SqlConnection &connection, const QString &documentId)
{
    // With neither id given, ownerCondition appends nothing, so `params` stays at the document id
    // and the count covers photos with both owner columns NULL.
    QVariantList params{documentId};
    const QString general = ownerCondition(std::nullopt, std::nullopt, params);
    Counts counts;
    const std::optional<SqlRow> row = connection.queryOne(
        QStringLiteral("SELECT COUNT(*) AS count FROM document_photos WHERE %1").arg(general), params);
    counts.general = row ? int(row->integer(QStringLiteral("count"))) : 0;
    counts.byDefect = countsByColumnIn(connection, documentId, QStringLiteral("defect_id"));
    counts.byStage = countsByColumnIn(connection, documentId, QStringLiteral("inspection_stage_id"));
    return counts;
}

QCoro::Task<QString> PhotoRepository::addFromPath(QString documentId, QString sourcePath,
                                                  std::optional<QString> defectId,
                                                  std::optional<QString> inspectionStageId,
                                                  std::optional<QString> photoType)
{
    requireSource(sourcePath);
    const QString id = newUuidV4();
    // The file is copied before the row exists, so a failure up to the write leaves no row that
    // names a missing picture.
    auto copying = m_storage.saveOriginal(defectId, documentId, inspectionStageId, sourcePath);
    const StoredPhotoFile stored = co_await std::move(copying);
    // The hash is taken from the stored copy, not from the source, so it describes the file that
    // the row will name.
    auto hashing = sha256OfFile(stored.path);
    const std::optional<QString> hash = co_await std::move(hashing);

    DocumentPhoto photo;
    photo.id = id;
    photo.documentId = documentId;
    photo.defectId = defectId;
    photo.inspectionStageId = inspectionStageId;
    photo.photoType = photoType.value_or(defaultPhotoType(defectId, inspectionStageId));
    photo.originalPath = stored.path;
    photo.width = stored.metadata.width;
    photo.height = stored.metadata.height;
    photo.fileSize = stored.metadata.fileSize;
    photo.createdAt = localNow();
    photo.updatedAt = photo.createdAt;

    const ChangeRecorder recorder = m_recorder;
    // The closure is mutable because the position is settled inside it, on its own copy of
    // `photo`. Counting and inserting share one transaction, so the count still holds when the row
    // goes in.
    auto write = m_database.transaction([photo, hash, recorder](SqlConnection &c) mutable {
        QVariantList params{photo.documentId};
        const QString condition = ownerCondition(photo.defectId, photo.inspectionStageId, params);
        // The first photo of an owner gets 1; with three live photos the next one gets 4.
        photo.sortOrder =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE %1").arg(condition), params)
                .toLongLong() +
            1;
        ColumnMap row = photo.toMap();
        row.set(QStringLiteral("content_hash"), columns::nullable(hash));
        insertRow(c, kPhotos, row);
        recorder.markUpsert(c, kPhotos, photo.id);
        DocumentRepository::touchIn(c, recorder, photo.documentId);
    });
    // C++ does not allow co_await inside a catch block. The failure is therefore turned into a
    // value, which lets the clean-up below be awaited before the original error is thrown on.
    auto failure = captureFailure(std::move(write));
    const CapturedFailure result = co_await std::move(failure);
    if (const std::exception_ptr error = result.error) {
        // The copy has no row to belong to.
        auto removal = m_storage.deleteIfExists(stored.path);
        co_await std::move(removal);
        std::rethrow_exception(error);
    }
    co_return id;
}

QCoro::Task<> PhotoRepository::replace(QString documentId, QString photoId, QString sourcePath)
{
    requireSource(sourcePath);
    auto read = byId(photoId);
    // The old record is read before the update because its paths are overwritten there and are
    // needed afterwards to remove the files. It also supplies the defect and stage under which the
    // new file is stored.
    const std::optional<DocumentPhoto> old = co_await std::move(read);
    if (!old)
        throw PhotoArgumentError(QStringLiteral("id"), QStringLiteral("Photo not found"), photoId);
    auto copying = m_storage.saveOriginal(old->defectId, documentId, old->inspectionStageId, sourcePath);
    const StoredPhotoFile stored = co_await std::move(copying);
    auto hashing = sha256OfFile(stored.path);
    const std::optional<QString> hash = co_await std::move(hashing);

    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, photoId, stored, hash, recorder](SqlConnection &c) {
        using namespace columns;
        // The optimized and annotated copies were made from the old picture, so their paths are
        // emptied in the same statement that names the new one. Size, dimensions and hash change
        // with it and keep describing the file in original_path.
        c.execute(QStringLiteral("UPDATE document_photos SET original_path = ?, optimized_path = NULL, "
                                 "annotated_path = NULL, width = ?, height = ?, file_size = ?, content_hash = ?, "
                                 "blob_status = 'local', updated_at = ? WHERE id = ?"),
                  {AppPaths::store(stored.path), nullable(stored.metadata.width), nullable(stored.metadata.height),
                   stored.metadata.fileSize, nullable(hash), localIsoNow(), photoId});
        // The marks stay: the editor shows them over the new picture, and the next save
        // renders a new annotated copy. Peers expect no deletes for them.
        recorder.markUpsert(c, kPhotos, photoId);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    auto failure = captureFailure(std::move(write));
    const CapturedFailure result = co_await std::move(failure);
    // Until the commit the row still names the old files, so on failure only the new copy is
    // removed and the photo stays as it was.
    if (const std::exception_ptr error = result.error) {
        auto removal = m_storage.deleteIfExists(stored.path);
        co_await std::move(removal);
        std::rethrow_exception(error);
    }
    // The new path is passed as the one to keep: should the storage have given the new file the
    // same path as the old one, the picture just saved would otherwise be deleted.
    auto removal = deleteFiles({old->originalPath, old->optimizedPath, old->annotatedPath}, stored.path);
    co_await std::move(removal);
}

// Only the row changes here; the file of an earlier annotated copy is not removed.
QCoro::Task<> PhotoRepository::updateAnnotatedPath(QString documentId, QString photoId, std::optional<QString> path)
{
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, photoId, path, recorder](SqlConnection &c) {
        recordAnnotatedPath(c, recorder, photoId, path);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

// Does not touch the document: callers do that in the same transaction, as updateAnnotatedPath and
// PhotoAnnotationRepository::commitAnnotation do. Without a path an empty QVariant is bound, which
// stores NULL.
void PhotoRepository::recordAnnotatedPath(SqlConnection &c, const ChangeRecorder &recorder, const QString &photoId,
                                          const std::optional<QString> &path)
{
    c.execute(QStringLiteral("UPDATE document_photos SET annotated_path = ?, updated_at = ? WHERE id = ?"),
              {path ? QVariant(AppPaths::store(*path)) : QVariant(), localIsoNow(), photoId});
    recorder.markUpsert(c, kPhotos, photoId);
}

QCoro::Task<> PhotoRepository::remove(QString documentId, QString photoId)
{
    // Must come before the transaction, since byId no longer finds the row once it is marked
    // deleted and the file paths would be lost.
    auto read = byId(photoId);
    const std::optional<DocumentPhoto> photo = co_await std::move(read);
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([documentId, photoId, recorder](SqlConnection &c) {
        markAnnotationsDeleted(c, recorder, photoId);
        recorder.markDelete(c, kPhotos, photoId);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
    if (photo) {
        auto removal = deleteFiles({photo->originalPath, photo->optimizedPath, photo->annotatedPath}, QString());
        co_await std::move(removal);
    }
}

// Each photo is removed in a transaction of its own. If the third of five fails, the first two
// stay deleted and the error ends the loop; a second call lists just the photos still live and
// carries on from there.
QCoro::Task<> PhotoRepository::deleteForDefect(QString documentId, QString defectId)
{
    auto read = list(documentId, defectId, std::nullopt);
    const QList<DocumentPhoto> photos = co_await std::move(read);
    for (const DocumentPhoto &photo : photos) {
        auto removal = remove(documentId, photo.id);
        co_await std::move(removal);
    }
}

QCoro::Task<> PhotoRepository::deleteForStage(QString documentId, QString stageId)
{
    auto read = list(documentId, std::nullopt, stageId);
    const QList<DocumentPhoto> photos = co_await std::move(read);
    for (const DocumentPhoto &photo : photos) {
        auto removal = remove(documentId, photo.id);
        co_await std::move(removal);
    }
}

// Call it only after the rows are committed, since a removed file cannot be rolled back. A removal
// reported as failed goes to the handler, if one is set, and the loop goes on to the next path.
QCoro::Task<> PhotoRepository::deleteFiles(QList<std::optional<QString>> paths, QString keep)
{
    for (const std::optional<QString> &path : paths) {
        // Photos often lack an optimized or annotated copy, so absent and empty paths are passed
        // over. `keep` is compared as text and must be spelled as in the list.
        if (!path || path->isEmpty() || *path == keep)
            continue;
        auto removal = m_storage.deleteIfExists(*path);
        const RemovalResult result = co_await std::move(removal);
        if (result.outcome == RemovalOutcome::Failed && m_removalFailed)
            m_removalFailed(result);
    }
}

} // namespace kelmor
