/*
 * Stores the marks drawn on a photograph as one row per element and turns those rows back into
 * elements. Both saving methods go through writeElements inside one transaction, where the live
 * rows are marked deleted before the new ones are inserted and recorded. commitAnnotation adds the
 * photo's annotated path and the document's touch to that transaction, so the three land together
 * or not at all. Reading runs from listRows to listElements, which decodes each row's JSON.
 */
#include "features/documents/data/photo_annotation_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/photo_repository.h"

namespace kelmor {
namespace {

const QString kAnnotationsTable = QStringLiteral("photo_annotations");

void markLiveAnnotationsDeleted(SqlConnection &c, const ChangeRecorder &recorder, const QString &photoId)
{
    for (const SqlRow &row : c.query(
             QStringLiteral("SELECT id FROM photo_annotations WHERE photo_id = ? AND deleted_at IS NULL"), {photoId}))
        recorder.markDelete(c, kAnnotationsTable, row.text(QStringLiteral("id")));
}

// The deletion has to come first: its query picks up whatever is live for the photo, so after the
// inserts it would mark the new rows too. An empty list leaves the photo without live marks.
void writeElements(SqlConnection &c, const ChangeRecorder &recorder, const QString &photoId,
                   const QList<PhotoAnnotationElement> &elements, const QString &stamp)
{
    markLiveAnnotationsDeleted(c, recorder, photoId);
    for (const PhotoAnnotationElement &element : elements) {
        const QString id = newUuidV4();
        // The rows of one save share a single stamp, so created_at cannot order them. Three marks
        // saved together come back as first, second, third because listRows falls back to rowid.
        c.execute(QStringLiteral("INSERT INTO photo_annotations (id, photo_id, annotation_type, json_data, "
                                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                  {id, photoId, photoAnnotationToolName(element.kind()), element.toJsonText(), stamp, stamp});
        recorder.markUpsert(c, kAnnotationsTable, id);
    }
}

} // namespace

PhotoAnnotationRepository::PhotoAnnotationRepository(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<QList<PhotoAnnotation>> PhotoAnnotationRepository::listRows(QString photoId)
{
    auto read = m_database.run([photoId](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT * FROM photo_annotations WHERE photo_id = ? AND deleted_at IS NULL "
                                      "ORDER BY created_at ASC, rowid ASC"),
                       {photoId});
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<PhotoAnnotation> annotations;
    for (const SqlRow &row : rows)
        annotations.append(PhotoAnnotation::fromMap(ColumnMap::fromRow(row)));
    co_return annotations;
}

QCoro::Task<QList<PhotoAnnotationElement>> PhotoAnnotationRepository::listElements(QString photoId)
{
    auto read = listRows(photoId);
    const QList<PhotoAnnotation> rows = co_await std::move(read);
    QList<PhotoAnnotationElement> elements;
    for (const PhotoAnnotation &row : rows) {
        if (!row.jsonData || row.jsonData->trimmed().isEmpty())
            continue;
        // The try stands inside the loop so that a throw costs one element: of three rows with a
        // damaged second, the first and third are still returned.
        try {
            const auto json = nlohmann::json::parse(row.jsonData->toStdString());
            elements.append(PhotoAnnotationElement::fromJson(json));
        } catch (const std::exception &) {
            // A mark that does not read (another version, a damaged row) must not hide the others.
        }
    }
    co_return elements;
}

QCoro::Task<> PhotoAnnotationRepository::replaceElements(QString photoId, QList<PhotoAnnotationElement> elements)
{
    // The closure gets its own copies of the recorder and the arguments, so it does not reach back
    // into this object while it runs.
    const ChangeRecorder recorder = m_recorder;
    const QString stamp = localIsoNow();
    auto write = m_database.transaction([photoId, elements, stamp, recorder](SqlConnection &c) {
        writeElements(c, recorder, photoId, elements, stamp);
    });
    co_await std::move(write);
}

QCoro::Task<> PhotoAnnotationRepository::commitAnnotation(QString documentId, QString photoId,
                                                          QList<PhotoAnnotationElement> elements,
                                                          std::optional<QString> annotatedPath)
{
    const ChangeRecorder recorder = m_recorder;
    const QString stamp = localIsoNow();
    auto write = m_database.transaction([documentId, photoId, elements, annotatedPath, stamp, recorder](SqlConnection &c) {
        writeElements(c, recorder, photoId, elements, stamp);
        PhotoRepository::recordAnnotatedPath(c, recorder, photoId, annotatedPath);
        DocumentRepository::touchIn(c, recorder, documentId);
    });
    co_await std::move(write);
}

// Marks the rows alone. The photo's annotated path, its file and the document's time stay as they
// are.
QCoro::Task<> PhotoAnnotationRepository::deleteForPhoto(QString photoId)
{
    const ChangeRecorder recorder = m_recorder;
    auto write =
        m_database.transaction([photoId, recorder](SqlConnection &c) { markLiveAnnotationsDeleted(c, recorder, photoId); });
    co_await std::move(write);
}

} // namespace kelmor
