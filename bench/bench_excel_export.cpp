// Export benchmark: 10,000 clients exported to a workbook by ExcelExportService (read
// from the database, rows built, workbook written), beside writing the same rows with
// XlsxWorkbookService::writeWorkbook alone. Each is run five times; the medians are
// compared against the target (the export at most 1.5 times the write alone) and the
// peak resident memory of each is printed. Not a test; build it in Release, without
// sanitizers.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/excel/data/excel_export_service.h"
#include "bench_await.h"
#include "peak_memory.h"
#include "working_organisation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>

using namespace kelmor;
using bench::awaitTask;

namespace {

constexpr int kClients = 10'000;
// An odd number leaves a true middle run for the median; with an even one, `median` would take the
// slower of the middle two.
constexpr int kRuns = 5;
constexpr double kTargetRatio = 1.5;

void insertClients(AppDatabase &db)
{
    // One transaction holds all the inserts, so the rows are not committed one by one.
    awaitTask(db.transaction([](SqlConnection &c) {
        for (int i = 0; i < kClients; ++i) {
            const QString n = QString::number(i);
            // The zero-padded index keeps the INN and phone at a fixed length and different for
            // each client: client 42 gets 7700000042 and +7 (900) 0000042. House numbers repeat
            // every 200 rows, and the minute in `updated_at` every 60.
            c.execute(QStringLiteral("INSERT INTO clients (id, client_type, name, inn, address, phone, email, "
                                     "contact_person, contact_position, comment, created_at, updated_at) "
                                     "VALUES (?, 'organization', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("client-%1").arg(n), QStringLiteral("ООО «Ромашка-%1»").arg(n),
                       QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')),
                       QStringLiteral("г. Москва, ул. Ленина, д. %1").arg(i % 200),
                       QStringLiteral("+7 (900) %1").arg(i, 7, 10, QLatin1Char('0')),
                       QStringLiteral("client%1@example.ru").arg(n), QStringLiteral("Петров Пётр"),
                       QStringLiteral("главный инженер"), QStringLiteral("Обслуживание по договору № %1").arg(n),
                       QStringLiteral("2025-01-01T00:00:00.000"),
                       QStringLiteral("2025-01-01T00:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0'))});
        }
        return 0;
    }));
}

struct Run {
    double ms = 0;
    double peakMiB = 0;
};

// `work` must block until its task is finished, which is why the callers wrap theirs in
// `awaitTask`; otherwise only the start of the task would be timed.
template <typename Fn>
Run measure(Fn work)
{
    // Free heap pages go back to the system before the peak is reset, so that memory left from the
    // previous run does not count towards this one.
    malloc_trim(0);
    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    work();
    // Braced initialisers are evaluated left to right, so the clock is read before the peak memory
    // is queried.
    return Run{double(timer.nsecsElapsed()) / 1e6, bench::peakMemoryMiB()};
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty.
// The peak returned is that of the run with the median time, not a median of the peaks.
Run median(QList<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.ms < b.ms; });
    return runs.at(runs.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesktopDatabase();
    // Declared before the database, so the directory is removed only after the database object is
    // destroyed.
    QTemporaryDir dir;
    AppPaths::initWithRoot(dir.path());
    AppDatabase db;
    AppRepositories repositories(db);
    bench::workForAnOrganisation(db);
    insertClients(db);

    // The same rows the export writes, read once before timing.
    const QList<QStringList> rows = awaitTask(db.run(
        [](SqlConnection &c) { return ExcelExportService::exportRows(c, ExcelDataType::Clients); }));
    const QString alonePath = dir.filePath(QStringLiteral("alone.xlsx"));

    QList<Run> exports;
    QList<Run> writes;
    // Alternating the two measurements spreads any slow drift in the machine's load over both
    // medians.
    for (int run = 0; run < kRuns; ++run) {
        writes.append(measure([&] {
            awaitTask(repositories.workbooks().writeWorkbook(alonePath, {XlsxSheet{QStringLiteral("clients"), rows}}));
        }));
        exports.append(measure([&] { awaitTask(repositories.excelExport().exportData(ExcelDataType::Clients)); }));
    }
    const Run exported = median(exports);
    const Run written = median(writes);
    // For example, 300 ms against 240 ms gives 1.25, within the target.
    const double ratio = exported.ms / written.ms;
    std::printf("export of %d clients: %.0f ms, peak resident %.1f MiB (median of %d)\n", kClients, exported.ms,
                exported.peakMiB, kRuns);
    std::printf("writeWorkbook alone, same rows: %.0f ms, peak resident %.1f MiB\n", written.ms, written.peakMiB);
    std::printf("target: export <= %.1f x write alone: %.2f x, %s\n", kTargetRatio, ratio,
                ratio <= kTargetRatio ? "met" : "MISSED");
    // A missed target changes only the printed word, not the exit status.
    return 0;
}
