#include "features/documents/application/photo_annotation_service.h"

#include "core/common/captured_failure.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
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

    // While an earlier copy lies at the target, the committed row still stands for it: the
    // new one is rendered beside it and takes its place only once the marks are committed.
    const QString staged = QFileInfo::exists(target) ? target + QStringLiteral(".pending") : target;
    auto rendering = m_renderer.renderToFile(elements, *photo->originalPath, staged);
    co_await std::move(rendering);
    auto committing = captureFailure(m_annotations.commitAnnotation(documentId, photoId, elements, target));
    const CapturedFailure failure = co_await std::move(committing);
    if (failure) {
        auto removal = m_photos.deleteFiles({staged}, QString());
        co_await std::move(removal);
        std::rethrow_exception(failure.error);
    }
    if (staged != target) {
        if (const QString error = replaceFile(staged, target); !error.isEmpty()) {
            // The marks are saved; the copy still shows the earlier ones until the next save.
            auto removal = m_photos.deleteFiles({staged}, QString());
            co_await std::move(removal);
            throw std::runtime_error(error.toStdString());
        }
    }
    // A copy stored under another name (an older version, another device) goes too.
    auto removal = m_photos.deleteFiles({photo->annotatedPath}, target);
    co_await std::move(removal);
    const QString rendered = target;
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
