// PDF benchmark: an inspection act with 40 photographs of 12 megapixels, and a work order
// with the same 40 as general photographs and 300 line items, each generated in full,
// against decoding and reducing the same photographs alone in the same run.
// Prints the times, their ratio and the peak memory; it is not a test. Pass a folder
// to keep the generated PDF there.

#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/documents/data/work_order_repository.h"
#include "features/pdf/data/pdf_photos.h"
#include "peak_memory.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <QCoro/QCoroTask>


#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kStages = 10;
constexpr int kPhotosPerStage = 4;
constexpr QSize kPhotoSize(4000, 3000);
constexpr int kLinesPerKind = 75;

// A 12-megapixel picture with a photograph's kind of detail: gradients with grain.
QByteArray cameraJpeg(int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPhotoSize.width(), kPhotoSize.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random(quint32(seed + 1));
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

// Decodes and reduces one photograph as the PDF does; keeps only its size.
QSize decodeAndReduce(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return readUprightForPdf(file.readAll()).size();
}

void countReduced(int &count, const QSize &size)
{
    if (size == QSize(1600, 1200))
        ++count;
}

double baselineMs(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<int> future = QtConcurrent::mappedReduced(paths, &decodeAndReduce, &countReduced);
    if (future.result() != paths.size())
        qFatal("unexpected reduced size");
    return timer.nsecsElapsed() / 1e6;
}

void readAll(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.readAll();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString keepIn = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QTemporaryDir root;
    AppPaths::initWithRoot(root.path());
    AppDatabase db;
    AppRepositories repositories(db);

    std::printf("Writing %d photographs of %dx%d...\n", kStages * kPhotosPerStage, kPhotoSize.width(),
                kPhotoSize.height());
    const QString client = QCoro::waitFor(
        repositories.directories().save(QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
    const QString doc = QCoro::waitFor(repositories.documents().create(
        DocumentType::InspectionAct, std::nullopt, {{QStringLiteral("client_id"), client}}));
    QStringList sources;
    QTemporaryDir sourceDir;
    for (int s = 0; s < kStages; ++s) {
        const QString stage = QCoro::waitFor(repositories.inspectionStages().save(
            doc, std::nullopt,
            InspectionStageFields{QStringLiteral("Stage %1").arg(s + 1), QStringLiteral("Checked"), QStringLiteral("OK")}));
        for (int p = 0; p < kPhotosPerStage; ++p) {
            const QString path = sourceDir.filePath(QStringLiteral("photo_%1_%2.jpg").arg(s).arg(p));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(cameraJpeg(s * kPhotosPerStage + p));
            file.close();
            QCoro::waitFor(repositories.photos().addFromPath(doc, path, std::nullopt, stage, std::nullopt));
            sources.append(path);
        }
    }
    // A work order with the same photographs as general ones and 300 line items.
    const QString order = QCoro::waitFor(repositories.documents().create(
        DocumentType::WorkOrder, std::nullopt,
        {{QStringLiteral("work_order_customer_id"), client}, {QStringLiteral("document_number"), QStringLiteral("WO-1")}}));
    for (const QString &path : sources)
        QCoro::waitFor(repositories.photos().addFromPath(order, path, std::nullopt, std::nullopt, std::nullopt));
    WorkOrderRepository &lines = repositories.workOrders();
    for (int i = 1; i <= kLinesPerKind; ++i) {
        const QString n = QString::number(i);
        QCoro::waitFor(lines.saveOperation(order, QStringLiteral("Leak %1").arg(n), QStringLiteral("1,5"),
                                           QStringLiteral("Replace seal %1").arg(n)));
        QCoro::waitFor(lines.saveCostLine(order, QStringLiteral("Labour %1").arg(n), QStringLiteral("h"), std::nullopt,
                                          QStringLiteral("2"), QStringLiteral("1 500"), QStringLiteral("3 000,00")));
        QCoro::waitFor(lines.saveMaterial(order, QStringLiteral("Filter %1").arg(n), QStringLiteral("pcs"),
                                          QStringLiteral("1"), QStringLiteral("820,5"), QStringLiteral("820,5"),
                                          std::nullopt));
        QCoro::waitFor(lines.savePeriod(order, QStringLiteral("12.03.2025"), QStringLiteral("08:00"),
                                        QStringLiteral("17:00"), QStringLiteral("Shift %1").arg(n)));
    }
    std::printf("Peak memory before the runs: %.0f MiB\n", bench::peakMemoryMiB());

    readAll(sources); // both sides read from the page cache

    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(repositories.pdfLifecycle().generate(doc));
    const double firstGeneration = timer.nsecsElapsed() / 1e6;
    const double afterGeneration = bench::peakMemoryMiB();
    // The first generation of a process also pays for the font system's start.
    timer.restart();
    const GeneratedFile file = QCoro::waitFor(repositories.pdfLifecycle().generate(doc));
    const double generation = timer.nsecsElapsed() / 1e6;

    bench::resetPeakMemory();
    timer.restart();
    const GeneratedFile orderFile = QCoro::waitFor(repositories.pdfLifecycle().generate(order));
    const double orderGeneration = timer.nsecsElapsed() / 1e6;
    const double afterOrder = bench::peakMemoryMiB();

    const double baseline = baselineMs(sources);
    const double baselineAgain = baselineMs(sources);
    const double reference = std::min(baseline, baselineAgain);

    // The share of the generation that gathers the inputs (photographs prepared for print).
    const std::optional<DocumentRecord> record = QCoro::waitFor(repositories.documents().byId(doc));
    timer.restart();
    const PdfInputs inputs = QCoro::waitFor(repositories.pdfLifecycle().gatherInputs(*record));
    const double gathering = timer.nsecsElapsed() / 1e6;

    std::printf("Cores: %d\n", QThread::idealThreadCount());
    std::printf("Decode and reduce alone: %.0f ms (%.0f ms on the second run)\n", baseline, baselineAgain);
    std::printf("Generate the act: %.0f ms, PDF %.1f MB (gathering the inputs alone: %.0f ms; first generation "
                "of the process: %.0f ms)\n",
                generation, QFileInfo(file.filePath).size() / 1e6, gathering, firstGeneration);
    std::printf("Ratio: %.2fx (target at most 1.5x)\n", generation / reference);
    std::printf("Peak memory of the first generation: %.0f MiB\n", afterGeneration);
    std::printf("Generate the work order (%d line items): %.0f ms, PDF %.1f MB, %.2fx (target at most 1.5x), "
                "peak memory %.0f MiB\n",
                4 * kLinesPerKind, orderGeneration, QFileInfo(orderFile.filePath).size() / 1e6,
                orderGeneration / reference, afterOrder);
    if (!keepIn.isEmpty()) {
        for (const GeneratedFile &kept : {file, orderFile}) {
            const QString target = QDir(keepIn).filePath(QFileInfo(kept.filePath).fileName());
            QFile::remove(target);
            QFile::copy(kept.filePath, target);
            std::printf("Kept %s\n", qPrintable(target));
        }
    }
    return 0;
}
