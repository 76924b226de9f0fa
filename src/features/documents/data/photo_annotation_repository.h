#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/photo_annotation_element.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// The marks of a photograph (`photo_annotations`), one row per element. A save replaces
// them all: the old rows are soft-deleted and every element gets a new row, so
// synchronisation only ever sees inserts and deletes of these rows.
class PhotoAnnotationRepository {
public:
    explicit PhotoAnnotationRepository(AppDatabase &database);

    // Live rows, oldest first; the rows of one save in the order they were written.
    QCoro::Task<QList<PhotoAnnotation>> listRows(QString photoId);
    // The elements of those rows; rows that do not decode are skipped silently.
    QCoro::Task<QList<PhotoAnnotationElement>> listElements(QString photoId);
    // One transaction: soft-delete the live rows, insert the elements in order.
    QCoro::Task<> replaceElements(QString photoId, QList<PhotoAnnotationElement> elements);
    QCoro::Task<> deleteForPhoto(QString photoId);
    // One transaction: the marks replaced by `elements` (none: all deleted), the photo's
    // annotated copy recorded (none: cleared) and the document touched.
    QCoro::Task<> commitAnnotation(QString documentId, QString photoId, QList<PhotoAnnotationElement> elements,
                                   std::optional<QString> annotatedPath);

private:
    AppDatabase &m_database;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
