#include "features/documents/application/photo_annotation_service.h"

#include "core/common/captured_failure.h"
#include "core/common/uuid.h"
#include "core/storage/app_paths.h"
#include "features/documents/application/photo_file_names.h"
#include "features/documents/data/photo_annotation_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/domain/photo_argument_error.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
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

    // The earlier copy belongs to the stored row until the new path is committed: while
    // it lies there, the new one gets a fresh name beside it.
    QString fresh = target;
    if (QFileInfo::exists(target)) {
        const QFileInfo named(target);
        fresh = QDir::toNativeSeparators(named.dir().filePath(
            named.completeBaseName() + QLatin1Char('_') + newUuidV4().remove(QLatin1Char('-')).left(8) +
            QStringLiteral(".jpg")));
    }
    auto rendering = m_renderer.renderToFile(elements, *photo->originalPath, fresh);
    const QString rendered = co_await std::move(rendering);
    auto committing = captureFailure(m_annotations.commitAnnotation(documentId, photoId, elements, rendered));
    const CapturedFailure failure = co_await std::move(committing);
    if (failure) {
        auto removal = m_photos.deleteFiles({rendered}, QString());
        co_await std::move(removal);
        std::rethrow_exception(failure.error);
    }
    auto removal = m_photos.deleteFiles({photo->annotatedPath}, rendered);
    co_await std::move(removal);
    co_return rendered;
}

QCoro::Task<> PhotoAnnotationService::reset(QString documentId, QString photoId)
{
    auto read = m_photos.byId(photoId);
    const std::optional<DocumentPhoto> photo = co_await std::move(read);
    auto committing = m_annotations.commitAnnotation(documentId, photoId, {}, std::nullopt);
    co_await std::move(committing);
    if (photo) {
        // Refused outside the data root; a failed removal is journalled.
        auto removal = m_photos.deleteFiles({photo->annotatedPath}, QString());
        co_await std::move(removal);
    }
}

} // namespace kelmor
