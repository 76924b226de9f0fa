#include "features/documents/application/photo_metadata_service.h"

#include <QBuffer>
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
    QByteArray bytes = file.readAll();
    metadata.fileSize = bytes.size();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is taken from the content; the orientation mark is applied so that an
    // upright photograph reports its upright size.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        metadata.width = image.width();
        metadata.height = image.height();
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
