/*
 * Paints marks into a decoded photograph and saves the result as a JPEG. renderToFile checks the
 * source path, then hands renderNow to a pool thread, which decodes, draws each mark through
 * drawElement, encodes in memory and writes the target. Failures travel back as plain values and
 * turn into exceptions only after the await. The geometry and colour helpers work from their
 * arguments alone, so equal fractions and image size give equal strokes through any painter.
 */
#include "features/documents/application/annotation_render_service.h"

#include "core/common/image_reading.h"
#include "core/storage/file_writes.h"
#include "features/documents/domain/photo_argument_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelmor {
namespace {

// The head strokes leave the tip 0.82 pi off the shaft's direction, each side.
constexpr double kHeadAngle = 2.57610597594363;

long rnd(double v)
{
    return std::lround(v); // halves away from zero
}

enum class RenderFailure { None, InvalidImage, WriteFailed };

// Carries a failure back from the worker thread. The message is filled only for WriteFailed;
// renderToFile supplies its own text for InvalidImage.
struct RenderOutcome {
    RenderFailure failure = RenderFailure::None;
    QString message;
};

RenderOutcome renderNow(const QList<PhotoAnnotationElement> &elements, const QString &source, const QString &target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {RenderFailure::InvalidImage, {}};
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pixels as the user saw them (the copy carries no orientation mark), at full size
    // also for photographs beyond Qt's default limit. A picture the decoder could not read
    // whole is no photograph to mark: the copy would be grey where the data is missing.
    QImage image = readUprightImage(reader, ImageReadOptions{std::nullopt, true});
    if (image.isNull())
        return {RenderFailure::InvalidImage, {}};
    image = image.convertToFormat(QImage::Format_RGB32);
    for (const PhotoAnnotationElement &element : elements)
        AnnotationRenderService::drawElement(image, element);

    // The JPEG is built in memory first, so a failed encode returns before the target is touched.
    QByteArray encoded;
    QBuffer sink(&encoded);
    sink.open(QIODevice::WriteOnly);
    QImageWriter writer(&sink, "jpeg");
    writer.setQuality(AnnotationRenderService::kJpegQuality);
    if (!writer.write(image))
        return {RenderFailure::WriteFailed, QStringLiteral("Cannot encode %1").arg(target)};
    sink.close();
    image = QImage(); // the pixels are no longer needed while the bytes are written
    if (const QString error = writeFileAtomically(target, encoded); !error.isEmpty())
        return {RenderFailure::WriteFailed, error};
    return {};
}

} // namespace

int AnnotationRenderService::thickness(double strokeWidth)
{
    // NaN would survive the clamp below, and lround has no defined result for it, so the default
    // width replaces it first.
    if (!std::isfinite(strokeWidth))
        strokeWidth = PhotoAnnotationElement::kDefaultStrokeWidth;
    const double bounded = std::clamp(strokeWidth, -1000.0, 1000.0);
    // The earlier bound keeps lround within the range of long. A width of 2.4 rounds to 2 and is
    // raised to 3, 7.5 becomes 8, and 40 is cut to 24.
    return int(std::clamp(std::max(rnd(bounded), 3L), 1L, 24L));
}

QPoint AnnotationRenderService::pixel(double fx, double fy, const QSize &size)
{
    // Scaling by side - 1 puts fraction 1 on the last pixel: on a width of 101, 0.5 gives 50 and
    // 1.0 gives 100. Fractions outside 0..1 are not clamped and land off the image.
    return {int(rnd(fx * (size.width() - 1))), int(rnd(fy * (size.height() - 1)))};
}

ArrowStrokes AnnotationRenderService::arrowStrokes(const PhotoAnnotationElement &arrow, const QSize &size)
{
    ArrowStrokes strokes;
    strokes.thickness = thickness(arrow.strokeWidth());
    strokes.tail = pixel(arrow.start().x, arrow.start().y, size);
    strokes.tip = pixel(arrow.end().x, arrow.end().y, size);
    const double x1 = strokes.tail.x(), y1 = strokes.tail.y();
    const double x2 = strokes.tip.x(), y2 = strokes.tip.y();
    const double a = std::atan2(y2 - y1, x2 - x1);
    // Five stroke widths, but at least 18 pixels: thickness 3 gives 15, raised to 18, while
    // thickness 4 gives 20.
    const double length = std::max(5.0 * strokes.thickness, 18.0);
    auto headPoint = [&](double offset) {
        return QPoint(int(rnd(x2 + length * std::cos(a + offset))), int(rnd(y2 + length * std::sin(a + offset))));
    };
    // For an arrow pointing right with its tip at (100, 50) and a length of 18, the offsets are
    // about -15.2 and 9.6, so the ends are (85, 60) and (85, 40). Image y grows downwards.
    strokes.headLeft = headPoint(kHeadAngle);
    strokes.headRight = headPoint(-kHeadAngle);
    return strokes;
}

QColor AnnotationRenderService::color(const QString &text)
{
    QString digits = text;
    // Only the first # is removed, wherever it stands; a second one makes the parse fail and the
    // colour red.
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    bool ok = false;
    qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok)
        v = 0xFF0000;
    return QColor(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
}

void AnnotationRenderService::drawElement(QImage &image, const PhotoAnnotationElement &element)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawElement(painter, element, image.size());
}

void AnnotationRenderService::drawElement(QPainter &painter, const PhotoAnnotationElement &element,
                                          const QSize &imageSize)
{
    const QColor c = color(element.color());
    const int t = thickness(element.strokeWidth());
    if (element.kind() == PhotoAnnotationTool::Rectangle) {
        painter.setPen(QPen(c, t, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const QPoint topLeft = pixel(element.x(), element.y(), imageSize);
        const QPoint bottomRight = pixel(element.x() + element.width(), element.y() + element.height(), imageSize);
        painter.drawRect(QRect(topLeft, bottomRight));
        return;
    }
    // Any kind but Rectangle is drawn as an arrow. Its three lines are separate strokes, so the
    // round caps are what blend them at the tip.
    painter.setPen(QPen(c, t, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const ArrowStrokes strokes = arrowStrokes(element, imageSize);
    painter.drawLine(strokes.tail, strokes.tip);
    painter.drawLine(strokes.tip, strokes.headLeft);
    painter.drawLine(strokes.tip, strokes.headRight);
}

QCoro::Task<QString> AnnotationRenderService::renderToFile(QList<PhotoAnnotationElement> elements, QString sourcePath,
                                                           QString targetPath) const
{
    // Gives a missing file its own message before a worker is engaged. A file that vanishes after
    // this check is reported as an invalid image, because renderNow cannot open it.
    if (!QFileInfo(sourcePath).isFile())
        throw PhotoArgumentError(QStringLiteral("sourcePath"), QStringLiteral("Photo not found"), sourcePath);
    QFuture<RenderOutcome> rendering = QtConcurrent::run(&renderNow, elements, sourcePath, targetPath);
    const RenderOutcome outcome = co_await rendering;
    switch (outcome.failure) {
    case RenderFailure::None:
        break;
    case RenderFailure::InvalidImage:
        throw PhotoArgumentError(QStringLiteral("sourcePath"), QStringLiteral("Invalid image"), sourcePath);
    case RenderFailure::WriteFailed:
        throw std::runtime_error(outcome.message.toStdString());
    }
    co_return targetPath;
}

} // namespace kelmor
