#include "features/documents/application/photo_annotation_service.h"

#include "core/storage/app_paths.h"
#include "features/documents/application/photo_file_names.h"
#include "features/documents/data/photo_annotation_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/domain/photo_argument_error.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kelmor {

PhotoAnnotationService::PhotoAnnotationService(PhotoAnnotationRepository &annotations, PhotoRepository &photos,
                                               AnnotationRenderService renderer)
    : m_annotations(annotations), m_photos(photos), m_renderer(renderer)
{
}

QString PhotoAnnotationService::targetPath(const QString &originalPath, const QString &photoId)
{
    const QDir folder(QFileInfo(originalPath).absolutePath());
    return QDir::toNativeSeparators(folder.filePath(
        QStringLiteral("annotations/photo_%1_annotated.jpg").arg(photo_file_names::safeSegment(photoId))));
}

QCoro::Task<QList<PhotoAnnotationElement>> PhotoAnnotationService::list(QString photoId)
{
    auto read = m_annotations.listElements(photoId);
    QList<PhotoAnnotationElement> elements = co_await std::move(read);
    co_return elements;
}

QCoro::Task<std::optional<QString>>
PhotoAnnotationService::save(QString documentId, QList<PhotoAnnotationElement> elements, QString photoId)
{
    if (elements.isEmpty()) {
        auto clearing = reset(documentId, photoId);
        co_await std::move(clearing);
        co_return std::nullopt;
    }
    auto read = m_photos.byId(photoId);
    const std::optional<DocumentPhoto> photo = co_await std::move(read);
    if (!photo || !photo->originalPath || photo->originalPath->isEmpty())
        throw PhotoArgumentError(QStringLiteral("photoId"), QStringLiteral("Photo not found"), photoId);
    const QString target = targetPath(*photo->originalPath, photoId);
    // The copy is written beside the original; never outside the data root.
    if (!AppPaths::isStrictlyInsideRoot(target))
        throw std::invalid_argument(
            QStringLiteral("Annotated copy would lie outside the data root: %1").arg(target).toStdString());

    auto rendering = m_renderer.renderToFile(elements, *photo->originalPath, target);
    const QString rendered = co_await std::move(rendering);
    auto replacing = m_annotations.replaceElements(photoId, elements);
    co_await std::move(replacing);
    auto recording = m_photos.updateAnnotatedPath(documentId, photoId, rendered);
    co_await std::move(recording);
    co_return rendered;
}

QCoro::Task<> PhotoAnnotationService::reset(QString documentId, QString photoId)
{
    auto read = m_photos.byId(photoId);
    const std::optional<DocumentPhoto> photo = co_await std::move(read);
    auto deleting = m_annotations.deleteForPhoto(photoId);
    co_await std::move(deleting);
    if (photo && photo->annotatedPath && !photo->annotatedPath->isEmpty()) {
        // Refused outside the data root; file-system errors are ignored.
        AppPaths::removeFile(*photo->annotatedPath);
    }
    auto recording = m_photos.updateAnnotatedPath(documentId, photoId, std::nullopt);
    co_await std::move(recording);
}

} // namespace kelmor
