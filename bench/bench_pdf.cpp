// PDF benchmark: an inspection act with 40 photographs of 12 megapixels, and a work order
// with the same 40 as general photographs and 300 line items. The data is made once;
// then one fresh process generates the act (first and second generation of a process,
// then the work order) and another fresh process only decodes and reduces the same
// photographs, both after reading the files once, so that both read from the page cache.
// Prints the times, their ratios and the peak memory; it is not a test. Pass a folder
// to keep the generated PDFs there.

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
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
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

// The program plays three roles, chosen by its arguments: the plain run fills a database under a
// temporary root, then starts itself once with --generate and once with --decode. The children
// print "name value" lines, which runFresh turns into a table, and main combines the two tables
// into ratios. The seeding database is closed before a child opens the same root, and the children
// run one after the other, so they do not compete for cores.
constexpr int kStages = 10;
constexpr int kPhotosPerStage = 4;
constexpr QSize kPhotoSize(4000, 3000);
// The seeding loop saves four kinds of line per pass, so 75 passes give the 300 line items.
constexpr int kLinesPerKind = 75;

// A 12-megapixel picture with a photograph's kind of detail: gradients with grain.
QByteArray cameraJpeg(int seed)
{
    QImage image(kPhotoSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPhotoSize.width(), kPhotoSize.height());
    // The hue moves 37 degrees per seed, and 37 shares no factor with 360, so the 40 seeds start
    // from different hues. Seed 39 gives 1443 % 360 = 3 here and 1583 % 360 = 143 for the other
    // end.
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 160, 90));
    painter.fillRect(image.rect(), gradient);
    // The painter has to let go of the image before the loop below writes its pixels directly.
    painter.end();
    // A fixed seed per picture repeats the same grain on each run, which keeps runs comparable.
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The low five bits give 0 to 31, so the grain is -16 to 15: a channel of 90 becomes
            // 74 to 105. One value serves all three channels, which changes brightness rather than
            // colour.
            const int grain = int(random.generate() & 31) - 16;
            const QRgb p = line[x];
            // qRgb keeps the low eight bits of a channel, so without the clamp 260 would wrap
            // round to 4.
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
    // The reduced picture is dropped on return, so the baseline does not hold all 40 in memory.
    return readUprightForPdf(file.readAll()).size();
}

// QtConcurrent calls the reducing function from one thread at a time, so the count needs no lock.
// 4000x3000 scaled by 0.4 is 1600x1200; a picture of another size is left out, and baselineMs then
// aborts.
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
    // result() blocks until the whole list is mapped and reduced, so the clock must be read after
    // it. A count of 39 for 40 paths aborts instead of giving a time for less work.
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

// The stored copies of a document's photographs, which its PDF reads.
QStringList storedPhotos(const QString &root, const QString &documentId)
{
    QStringList paths;
    QDirIterator files(QDir(root).filePath(QStringLiteral("kelmor/documents/%1").arg(documentId)),
                       {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    // QDirIterator promises no order; sorting gives a repeatable one.
    paths.sort();
    return paths;
}

// Runs this program again with `arguments` and answers the "name value" lines it printed.
QHash<QString, double> runFresh(const QStringList &arguments)
{
    QProcess child;
    // The child's error output goes straight to the terminal, while its standard output stays
    // captured for parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // -1 removes the default 30-second limit. A crash and a non-zero exit code are separate
    // conditions, and both stop the benchmark.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("the measuring process failed");
    QHash<QString, double> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Lines that are not exactly two words are skipped, including the empty piece after the
        // last newline. "actBytes 5000000" becomes the entry actBytes = 5000000.
        if (parts.size() == 2)
            values.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return values;
}

// The measuring process of the generation: the act twice, then the work order.
int measureGeneration(const QString &root, const QString &doc, const QString &order)
{
    AppPaths::initWithRoot(root);
    AppDatabase db;
    AppRepositories repositories(db);
    // Awaited before the timer starts, so that this work is not charged to the first generation.
    QCoro::waitFor(db.instance());
    readAll(storedPhotos(root, doc));

    // Reset after the warm-up reading, so that firstPeak belongs to the generation.
    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    const GeneratedFile file = QCoro::waitFor(repositories.pdfLifecycle().generate(doc));
    std::printf("first %.1f\n", timer.nsecsElapsed() / 1e6);
    std::printf("firstPeak %.1f\n", bench::peakMemoryMiB());
    timer.restart();
    QCoro::waitFor(repositories.pdfLifecycle().generate(doc));
    std::printf("second %.1f\n", timer.nsecsElapsed() / 1e6);
    std::printf("actBytes %lld\n", QFileInfo(file.filePath).size());

    // The share of the generation that gathers the inputs (photographs prepared for print).
    const std::optional<DocumentRecord> record = QCoro::waitFor(repositories.documents().byId(doc));
    // Restarted after the record is fetched, so the lookup is not counted. This gathering runs
    // after two full generations, so it compares better with "second" than with "first".
    timer.restart();
    QCoro::waitFor(repositories.pdfLifecycle().gatherInputs(*record));
    std::printf("gathering %.1f\n", timer.nsecsElapsed() / 1e6);

    // Without this reset the order's peak could be the one left by the act.
    bench::resetPeakMemory();
    timer.restart();
    const GeneratedFile orderFile = QCoro::waitFor(repositories.pdfLifecycle().generate(order));
    std::printf("order %.1f\n", timer.nsecsElapsed() / 1e6);
    std::printf("orderPeak %.1f\n", bench::peakMemoryMiB());
    std::printf("orderBytes %lld\n", QFileInfo(orderFile.filePath).size());
    return 0;
}

// The measuring process of the bare work: decode and reduce the same photographs, twice.
int measureDecoding(const QStringList &paths)
{
    readAll(paths);
    std::printf("decode %.1f\n", baselineMs(paths));
    std::printf("decodeAgain %.1f\n", baselineMs(paths));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Five arguments are the program, the flag, the root and the two document ids, in the order
    // runFresh is given them below.
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--generate"))
        return measureGeneration(arguments[2], arguments[3], arguments[4]);
    if (arguments.size() > 2 && arguments[1] == QLatin1String("--decode"))
        return measureDecoding(arguments.mid(2));
    const QString keepIn = arguments.size() > 1 ? arguments[1] : QString();

    // The folder is deleted with this object, so it has to outlive both children and the copying
    // at the end.
    QTemporaryDir root;
    QString doc;
    QString order;
    {
        AppPaths::initWithRoot(root.path());
        AppDatabase db;
        AppRepositories repositories(db);
        std::printf("Writing %d photographs of %dx%d...\n", kStages * kPhotosPerStage, kPhotoSize.width(),
                    kPhotoSize.height());
        const QString client = QCoro::waitFor(
            repositories.directories().save(QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
        doc = QCoro::waitFor(repositories.documents().create(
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
                // The seeds run from 0 to 39 without repeats: stage 2, photograph 3 gives 2 * 4 +
                // 3 = 11.
                file.write(cameraJpeg(s * kPhotosPerStage + p));
                // Closing flushes the buffered bytes before the import reads the file by its path.
                file.close();
                QCoro::waitFor(repositories.photos().addFromPath(doc, path, std::nullopt, stage, std::nullopt));
                sources.append(path);
            }
        }
        // A work order with the same photographs as general ones and 300 line items.
        order = QCoro::waitFor(repositories.documents().create(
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
        // Closed before the children open the same root from processes of their own.
        QCoro::waitFor(db.close());
    }
    const QStringList photos = storedPhotos(root.path(), doc);
    // storedPhotos spells out the folder layout itself. If that layout changed, a short list would
    // make decoding look fast and spoil the ratios.
    if (photos.size() != kStages * kPhotosPerStage)
        qFatal("the act's photographs are not where they were looked for");

    const QHash<QString, double> generation = runFresh({QStringLiteral("--generate"), root.path(), doc, order});
    const QHash<QString, double> decoding = runFresh(QStringList{QStringLiteral("--decode")} + photos);
    // A name missing from the table reads as 0, so these keys must match the names the children
    // print.
    const double decode = decoding.value(QStringLiteral("decode"));
    const double first = generation.value(QStringLiteral("first"));
    const double second = generation.value(QStringLiteral("second"));
    const double orderMs = generation.value(QStringLiteral("order"));

    // The baseline spreads over the thread pool, so its times depend on this number.
    std::printf("Cores: %d\n", QThread::idealThreadCount());
    std::printf("Decode and reduce alone, fresh process: %.0f ms (%.0f ms on its second run)\n", decode,
                decoding.value(QStringLiteral("decodeAgain")));
    std::printf("Generate the act, fresh process: first %.0f ms, second %.0f ms, PDF %.1f MB (gathering the inputs "
                "alone: %.0f ms)\n",
                first, second, generation.value(QStringLiteral("actBytes")) / 1e6,
                generation.value(QStringLiteral("gathering")));
    std::printf("Ratio, first generation to decoding: %.2fx (target at most 1.5x)\n", first / decode);
    std::printf("Ratio, second generation to decoding: %.2fx\n", second / decode);
    std::printf("Peak memory of the first generation: %.0f MiB\n", generation.value(QStringLiteral("firstPeak")));
    // The divisor is the decoding of the act's copies, which were made from the same 40 source
    // pictures.
    std::printf("Generate the work order (%d line items): %.0f ms, PDF %.1f MB, %.2fx of decoding, peak memory "
                "%.0f MiB\n",
                4 * kLinesPerKind, orderMs, generation.value(QStringLiteral("orderBytes")) / 1e6, orderMs / decode,
                generation.value(QStringLiteral("orderPeak")));
    if (!keepIn.isEmpty()) {
        for (const QString &id : {doc, order}) {
            QDirIterator pdfs(QDir(root.path()).filePath(QStringLiteral("generated/%1").arg(id)), {QStringLiteral("*.pdf")},
                              QDir::Files);
            while (pdfs.hasNext()) {
                const QString kept = pdfs.next();
                const QString target = QDir(keepIn).filePath(QFileInfo(kept).fileName());
                // QFile::copy refuses to overwrite, so a PDF kept by an earlier run is removed
                // first.
                QFile::remove(target);
                QFile::copy(kept, target);
                std::printf("Kept %s\n", qPrintable(target));
            }
        }
    }
    return 0;
}
