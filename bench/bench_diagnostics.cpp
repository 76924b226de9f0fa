// Diagnostics benchmark: the report over 10,000 documents and 20,000 photograph files in
// a real database and data root, timed over several runs with the longest pause of the
// event loop during each. Says whether a report stays under 1 s with no pause over
// 50 ms; it is not a test.

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "support/temp_data_root.h"

#include "loop_pause.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kDocuments = 10'000;
constexpr int kPhotos = 20'000;
constexpr int kRuns = 5;
// An exclusive limit, unlike the pause budget: a report of 1,000 ms fails, a pause of exactly 50
// ms passes.
constexpr qint64 kBudgetMs = 1'000;
constexpr double kPauseBudgetMs = 50;

void fillDatabase(AppDatabase &db)
{
    // All 30,000 rows go into one transaction, so the fill waits for a single commit.
    QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QString now = localIsoNow();
        // Kept in order because the photographs below refer to their documents by these ids.
        QStringList ids;
        for (int i = 0; i < kDocuments; ++i) {
            ids.append(newUuidV4());
            c.execute(
                QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                               "conclusion, created_at, updated_at) VALUES (?, 'defect_report', ?, ?, 'ru', ?, ?, ?)"),
                {ids.last(), QStringLiteral("DV-%1").arg(i), i % 2 ? QStringLiteral("draft") : QStringLiteral("synced"),
                 QString(600, QLatin1Char('c')), now, now});
        }
        // The index wraps at the number of documents, so photographs 0 and 10,000 both go to
        // document 0 and each document gets two.
        for (int i = 0; i < kPhotos; ++i) {
            c.execute(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, created_at, "
                                     "updated_at) VALUES (?, ?, ?, ?, ?)"),
                      {newUuidV4(), ids[i % kDocuments], QStringLiteral("kelmor/documents/p%1.jpg").arg(i), now, now});
        }
    }));
}

// Two photographs per document folder, a few kilobytes each.
void writePhotos(const QString &root)
{
    // The same 4 KiB for each file, 81,920,000 bytes over the 20,000: what matters is the number
    // of files to walk, not their content.
    const QByteArray bytes(4096, 'p');
    for (int i = 0; i < kPhotos; ++i) {
        // Integer division pairs the files: 0 and 1 go to d0, 19,998 and 19,999 to d9999.
        const QString folder = QDir(root).filePath(QStringLiteral("kelmor/documents/d%1/photos").arg(i / 2));
        // The folder is made for the even file alone; the odd one that follows relies on it, so
        // the loop has to run in order.
        if (i % 2 == 0)
            QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i)));
        // Stops the program on a failed open or a short write, as a report over fewer files would
        // look faster than it is.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the photographs");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // First of the three, so the folder goes after the service and the database that are declared
    // below it.
    test::TempDataRoot root;
    AppDatabase db;
    DiagnosticsService service(db);
    QElapsedTimer timer;
    timer.start();
    fillDatabase(db);
    writePhotos(root.path());
    std::printf("Filled %d documents and %d photographs: %lld ms\n", kDocuments, kPhotos, timer.elapsed());

    QList<qint64> times;
    double longestPause = 0;
    DiagnosticsReport report;
    for (int run = 0; run < kRuns; ++run) {
        // Fresh for each run; the longest over all runs is gathered separately, so one long pause
        // is not hidden by later short ones.
        double pause = 0;
        timer.restart();
        report = bench::runMeasured(service.collect(), &pause);
        times.append(timer.elapsed());
        longestPause = std::max(longestPause, pause);
    }
    // The next lines need this order: of five sorted times, index 2 is the median and the last is
    // the slowest.
    std::sort(times.begin(), times.end());
    std::printf("Report: median %lld ms, slowest %lld ms over %d runs, longest event-loop pause %.1f ms "
                "(%lld documents, %lld photos, %lld bytes)\n",
                times.at(times.size() / 2), times.last(), kRuns, longestPause, qint64(report.data["documents_count"]),
                qint64(report.data["photos_count"]), report.localStorageSizeBytes);
    // Judged by the slowest run, not the median, so a single report of a second or more fails it.
    // Both conditions must hold.
    const bool within = times.last() < kBudgetMs && longestPause <= kPauseBudgetMs;
    // Each half is worded from its own comparison, so a FAIL shows which of the two limits was
    // passed.
    std::printf("%s: the slowest report %s %lld ms and the longest pause %s %.0f ms\n", within ? "PASS" : "FAIL",
                times.last() < kBudgetMs ? "stays under" : "exceeds", kBudgetMs,
                longestPause <= kPauseBudgetMs ? "stays within" : "exceeds", kPauseBudgetMs);
    return within ? 0 : 1;
}
