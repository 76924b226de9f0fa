#include "features/documents/application/photo_metadata_service.h"

#include "core/common/image_reading.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace kelmor {

PhotoMetadata PhotoMetadataService::readNow(const QString &path)
{
    PhotoMetadata metadata;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return metadata;
    metadata.fileSize = file.size();
    // The format is taken from the content; the size and the orientation mark come from
    // the header, so an upright photograph reports its upright size without a decode.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = uprightImageSize(reader);
    if (size.isValid()) {
        metadata.width = size.width();
        metadata.height = size.height();
    }
    return metadata;
}

QCoro::Task<PhotoMetadata> PhotoMetadataService::read(QString path) const
{
    QFuture<PhotoMetadata> reading = QtConcurrent::run(&PhotoMetadataService::readNow, path);
    const PhotoMetadata metadata = co_await reading;
    co_return metadata;
}

} // namespace kelmor
