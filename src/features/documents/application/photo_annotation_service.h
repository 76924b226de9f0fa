#pragma once

#include "features/documents/application/annotation_render_service.h"
#include "features/documents/domain/photo_annotation_element.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class PhotoAnnotationRepository;
class PhotoRepository;

// Saving a photograph's marks: renders the annotated JPEG copy
// (annotations/photo_<id>_annotated.jpg beside the original), then replaces the rows,
// then records the copy on the photo (which touches the document).
class PhotoAnnotationService {
public:
    PhotoAnnotationService(PhotoAnnotationRepository &annotations, PhotoRepository &photos,
                           AnnotationRenderService renderer = {});

    QCoro::Task<QList<PhotoAnnotationElement>> list(QString photoId);
    // An empty list resets and answers none. Throws PhotoArgumentError (`photoId`)
    // "Photo not found" when the photo or its original is missing; a failed render
    // changes neither rows nor photo.
    QCoro::Task<std::optional<QString>> save(QString documentId, QList<PhotoAnnotationElement> elements,
                                             QString photoId);
    // Deletes the rows and the annotated copy and clears the photo's annotated path.
    QCoro::Task<> reset(QString documentId, QString photoId);

    static QString targetPath(const QString &originalPath, const QString &photoId);

private:
    PhotoAnnotationRepository &m_annotations;
    PhotoRepository &m_photos;
    AnnotationRenderService m_renderer;
};

} // namespace kelmor
