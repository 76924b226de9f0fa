#include "features/pdf/data/pdf_photos.h"

#include "core/common/image_reading.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace kelmor {
namespace {

PdfPhoto unavailable(const QString &photoId)
{
    PdfPhoto photo;
    photo.landscape = true;
    photo.missingPhotoId = photoId;
    return photo;
}

} // namespace

QSize downscaledSizeForPdf(const QSize &size)
{
    const int longer = std::max(std::max(size.width(), 0), std::max(size.height(), 0));
    if (longer <= kPdfPhotoMaxSide)
        return size;
    const double factor = double(kPdfPhotoMaxSide) / longer;
    return QSize(int(std::lround(size.width() * factor)), int(std::lround(size.height() * factor)));
}

QImage readUprightForPdf(const QByteArray &bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead() || declaresTooManyPixels(reader))
        return {};
    // Reduced while decoding (the JPEG decoder skips most of the work); a decoder that
    // cannot reduce gets its picture reduced by the reader afterwards.
    const QSize stored = reader.size();
    if (stored.isValid() && downscaledSizeForPdf(stored) != stored) {
        reader.setScaledSize(downscaledSizeForPdf(stored));
        reader.setQuality(100); // smooth, averaging scaling
    }
    QImage upright = reader.read();
    if (!upright.isNull() && downscaledSizeForPdf(upright.size()) != upright.size())
        upright = upright.scaled(downscaledSizeForPdf(upright.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return upright;
}

PdfPhoto preparePdfPhoto(const PdfPhotoSource &source)
{
    if (!source.path)
        return unavailable(source.photoId);
    QFile file(*source.path);
    if (!file.open(QIODevice::ReadOnly))
        return unavailable(source.photoId);
    QByteArray bytes = file.readAll();
    file.close();
    {
        // Refused from the header, before any decode: not even the writer gets the bytes.
        QBuffer header(&bytes);
        header.open(QIODevice::ReadOnly);
        QImageReader reader(&header);
        if (declaresTooManyPixels(reader))
            return unavailable(source.photoId);
    }

    // A damaged file still decodes, grey where its data is missing; the decoder only
    // warns. Such a picture prints as unavailable rather than as a photograph.
    const DecoderWarnings warnings;
    QImage upright = readUprightForPdf(bytes);
    if (warnings.any())
        return unavailable(source.photoId);

    PdfPhoto photo;
    if (upright.isNull()) {
        // No decoder fits: the writer gets the bytes as they are, when it can show them.
        const QImage asIs = QImage::fromData(bytes);
        if (asIs.isNull() || warnings.any())
            return unavailable(source.photoId);
        photo.image = pdf::PdfImage(bytes, asIs.size());
        photo.landscape = true;
        return photo;
    }
    if (upright.hasAlphaChannel()) {
        // JPEG has no transparency: see-through parts print on white paper.
        QImage flat(upright.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, upright);
        painter.end();
        upright = flat;
    } else if (upright.format() != QImage::Format_RGB32) {
        // Three colour components also for grey pictures: the PDF takes the bytes as RGB.
        upright = upright.convertToFormat(QImage::Format_RGB32);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kPdfPhotoJpegQuality);
    if (!writer.write(upright))
        return unavailable(source.photoId);
    photo.image = pdf::PdfImage::jpeg(jpeg, upright.size());
    photo.landscape = upright.width() >= upright.height();
    return photo;
}

QCoro::Task<QList<PdfPhoto>> preparePdfPhotos(QList<PdfPhotoSource> sources)
{
    if (sources.isEmpty())
        co_return QList<PdfPhoto>();
    QFuture<PdfPhoto> preparing = QtConcurrent::mapped(sources, &preparePdfPhoto);
    co_await preparing;
    const QList<PdfPhoto> photos = preparing.results();
    co_return photos;
}

} // namespace kelmor
