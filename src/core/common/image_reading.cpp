#include "core/common/image_reading.h"

#include <QImageReader>

#include <mutex>

namespace kelmor {
namespace {

// Decoders report damage through the message handler only. While a read on this thread
// collects warnings, they land here instead of the log.
thread_local QStringList *collectedWarnings = nullptr;
QtMessageHandler nextHandler = nullptr;

void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (collectedWarnings && type == QtWarningMsg) {
        collectedWarnings->append(message);
        return;
    }
    nextHandler(type, context, message);
}

} // namespace

DecoderWarnings::DecoderWarnings()
{
    static std::once_flag installed;
    std::call_once(installed, [] { nextHandler = qInstallMessageHandler(collectingHandler); });
    m_outer = collectedWarnings;
    collectedWarnings = &m_warnings;
}

DecoderWarnings::~DecoderWarnings()
{
    collectedWarnings = m_outer;
}

ImageTooLargeError::ImageTooLargeError(QString path)
    : std::runtime_error(QStringLiteral("The picture declares more than %1 megapixels: %2")
                             .arg(kMaxImageMegapixels)
                             .arg(path)
                             .toStdString()),
      m_path(std::move(path))
{
}

bool declaresTooManyPixels(QImageReader &reader)
{
    const QSize declared = reader.size();
    return declared.isValid() && qint64(declared.width()) * declared.height() > kMaxImagePixels;
}

QSize fittedIntoSquare(const QSize &size, int maxSide)
{
    if (!size.isValid() || (size.width() <= maxSide && size.height() <= maxSide))
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize uprightImageSize(QImageReader &reader)
{
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QImage readUprightImage(QImageReader &reader, const ImageReadOptions &options)
{
    if (declaresTooManyPixels(reader))
        return {};
    reader.setAllocationLimit(kImageAllocationLimitMb);
    reader.setAutoTransform(true);
    std::optional<DecoderWarnings> collector;
    if (options.warningsFail)
        collector.emplace();
    if (options.maxSide) {
        // The scaled size applies to the stored picture, before the orientation mark
        // turns it; a square bound is the same either way.
        const QSize stored = reader.size();
        const QSize reduced = fittedIntoSquare(stored, *options.maxSide);
        if (stored.isValid() && reduced != stored) {
            reader.setScaledSize(reduced);
            reader.setQuality(100); // smooth, averaging scaling
        }
    }
    QImage image = reader.read();
    if (options.maxSide && !image.isNull()) {
        // A decoder that could not tell its size up front gets its picture reduced now.
        const QSize reduced = fittedIntoSquare(image.size(), *options.maxSide);
        if (reduced != image.size())
            image = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (collector && collector->any())
        return {};
    return image;
}

} // namespace kelmor
