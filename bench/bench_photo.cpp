// Photograph benchmark: one 48-megapixel camera picture (8000 x 6000, grain over
// gradients) reduced as photo picking does under the standard profile, its size read as
// the metadata does, and annotated in full as the annotation editor's save does. Each
// phase prints its time and the peak memory it reached; it is not a test.

#include "features/documents/application/annotation_render_service.h"
#include "features/documents/application/photo_metadata_service.h"
#include "features/documents/application/photo_picker_service.h"
#include "peak_memory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

// One JPEG is written to a temporary folder, and three phases then work on that original, so none
// depends on another's result. Before each phase the peak is reset, the resident memory sampled
// and the timer restarted; report then prints the time and the growth. A new phase needs the same
// three steps, or it inherits figures from the one before.
constexpr QSize kPhotoSize(8000, 6000);

QByteArray cameraJpeg()
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPhotoSize.width(), kPhotoSize.height());
    gradient.setColorAt(0, QColor::fromHsv(40, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv(180, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    // The fixed seed gives the same grain on each run, so times can be compared between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.generate() & 31) - 16;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// Blocks until the task is done and hands back its result. The task is held by value, so it stays
// alive during the wait.
template <typename T>
T awaitNow(QCoro::Task<T> task)
{
    return QCoro::waitFor(task);
}

// peakBefore takes the resident memory at the phase's start, not an earlier peak. From 300 MiB, a
// peak of 850 prints as 850 (+550).
void report(const char *phase, qint64 ms, double peakBefore)
{
    std::printf("%-44s %7lld ms   peak memory %6.0f MiB (%+.0f MiB over the phase's start)\n", phase, ms,
                bench::peakMemoryMiB(), bench::peakMemoryMiB() - peakBefore);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = dir.filePath("camera.jpg");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(cameraJpeg()) < 0)
            return 1;
    }
    std::printf("Source: %dx%d JPEG, %.1f MiB\n", kPhotoSize.width(), kPhotoSize.height(),
                double(QFile(source).size()) / (1024 * 1024));

    // The uncompressed source alone took 8000 * 6000 * 4 bytes, about 183 MiB; the reset keeps its
    // making out of the first phase.
    bench::resetPeakMemory();
    double before = bench::residentMemoryMiB();
    QElapsedTimer timer;
    timer.start();
    const QString reduced = PhotoPickerService::prepareNow(source, PhotoQualityProfile::Standard, dir.path());
    report("reduce for the standard profile", timer.elapsed(), before);
    // Read after the report, so opening the result is not timed.
    std::printf("  stored %dx%d\n", QImageReader(reduced).size().width(), QImageReader(reduced).size().height());

    bench::resetPeakMemory();
    before = bench::residentMemoryMiB();
    timer.restart();
    const PhotoMetadata metadata = PhotoMetadataService::readNow(source);
    report("metadata of the original (header only)", timer.elapsed(), before);
    // A dimension that could not be read prints as 0.
    std::printf("  %lldx%lld\n", metadata.width.value_or(0), metadata.height.value_or(0));

    bench::resetPeakMemory();
    before = bench::residentMemoryMiB();
    timer.restart();
    const QList<PhotoAnnotationElement> elements{
        PhotoAnnotationElement::arrow(QStringLiteral("#FF0000"), {0.2, 0.3}, {0.7, 0.6}, 8),
        PhotoAnnotationElement::rectangle(QStringLiteral("#00FF00"), 0.1, 0.1, 0.3, 0.2, 6)};
    // The unnamed service lives until the end of this statement, past the wait inside awaitNow.
    // Awaiting the task in a later statement would outlive it.
    const QString annotated =
        awaitNow(AnnotationRenderService().renderToFile(elements, source, dir.filePath("annotations/a.jpg")));
    report("annotate in full (decode, draw, JPEG 92)", timer.elapsed(), before);
    std::printf("  wrote %dx%d\n", QImageReader(annotated).size().width(), QImageReader(annotated).size().height());
    return 0;
}
