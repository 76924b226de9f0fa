// Import benchmark: workbooks of 10,000 and of 100,000 clients previewed and applied into
// an empty table, then previewed and applied again in update mode over the rows they
// made. Preview (read, validation, duplicate detection) and apply (error report, one
// transaction with change records and the log row) are timed apart, each with the peak
// resident memory of the process; for scale, the same rows are then inserted plainly in
// one transaction. Prints the figures and whether the 100,000-row import meets its
// targets (preview < 2 s, preview + apply < 5 s, peak < 150 MiB); it is not a test.
// Build it in Release, without sanitizers.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/excel/domain/excel_validation_service.h"
#include "bench_await.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <optional>

using namespace kelmor;

namespace {

constexpr double kPreviewTargetMs = 2000;
constexpr double kImportTargetMs = 5000;
constexpr double kPeakTargetMiB = 150;

// Organisations by INN and private persons (matched by name and phone), with Cyrillic
// text throughout.
QList<QStringList> clientSheet(int count)
{
    QList<QStringList> rows{{"client_type", "organization_name", "full_name", "inn", "phone", "email",
                             "contact_person", "comment", "contact_position", "address"}};
    rows.reserve(count + 1);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const bool person = i % 3 == 0;
        rows.append({person ? QStringLiteral("person") : QStringLiteral("company"),
                     person ? QString() : QStringLiteral("ООО «Ромашка-%1»").arg(n),
                     person ? QStringLiteral("Иванов Иван Иванович %1").arg(n) : QString(),
                     person ? QString() : QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0')),
                     QStringLiteral("+7 (900) %1").arg(i, 7, 10, QLatin1Char('0')),
                     QStringLiteral("client%1@example.ru").arg(n), QStringLiteral("Петров Пётр"),
                     QStringLiteral("Обслуживание по договору № %1").arg(n), QStringLiteral("главный инженер"),
                     QStringLiteral("г. Москва, ул. Ленина, д. %1").arg(i % 200)});
    }
    return rows;
}

using bench::awaitTask;

// Processor time of the whole process (all threads) in ms: on a loaded machine it shows
// the work itself where the wall-clock time also counts waiting for a processor.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Phase {
    double ms = 0;
    double cpuMs = 0;
    double peakMiB = 0;
};

template <typename Fn>
Phase measure(Fn work)
{
    // Memory the allocator kept from earlier work (the generated sheet, the previous
    // case) goes back first, so that the peak shows this phase's working set. The
    // watchers of finished futures, which keep their results, are deleted first too: the
    // application's event loop deletes them as soon as it runs, the bench's nested waits
    // only in the next wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    bench::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = processCpuMs();
    work();
    return Phase{double(timer.nsecsElapsed()) / 1e6, processCpuMs() - cpuBefore, bench::peakMemoryMiB()};
}

// Where the preview's time goes: reading the sheet, validating the rows, marking duplicates.
void printPreviewStages(AppRepositories &repositories, const QString &path, DuplicateMode mode)
{
    QElapsedTimer timer;
    timer.start();
    XlsxRows read = awaitTask(repositories.workbooks().readRows(path, QStringLiteral("clients")));
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const ExcelImportPreview validated = ExcelValidationService().validate(
        ExcelDataType::Clients, read.columns, std::move(read.rows), path, QStringLiteral("clients.xlsx"), mode);
    const double validateMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    DuplicateDetectionService duplicates(repositories.database());
    const ExcelImportPreview marked = awaitTask(duplicates.markDuplicates(validated));
    const double markMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  preview stages: read %.0f ms, validate %.0f ms, mark duplicates %.0f ms (%d rows)\n", readMs,
                validateMs, markMs, marked.rowsTotal());
}

struct CaseResult {
    bool countsRight = false;
    Phase preview;
    Phase apply;
};

CaseResult runCase(AppRepositories &repositories, const QString &path, DuplicateMode mode, const QString &label,
                   int expectInserted, int expectUpdated)
{
    ExcelImportPreview preview;
    const Phase previewPhase = measure([&] {
        preview = awaitTask(repositories.excelImport().preview(path, ExcelDataType::Clients, mode));
    });
    ImportApplyResult result;
    const Phase applyPhase = measure([&] { result = awaitTask(repositories.importApply().apply(preview)); });

    std::printf("%s:\n", qPrintable(label));
    std::printf("  preview: %.0f ms (processor %.0f ms), peak resident %.1f MiB (%d rows, %d marked)\n",
                previewPhase.ms, previewPhase.cpuMs, previewPhase.peakMiB, preview.rowsTotal(),
                preview.rowsWarnings());
    std::printf("  apply:   %.0f ms (processor %.0f ms), peak resident %.1f MiB (%d inserted, %d updated)\n",
                applyPhase.ms, applyPhase.cpuMs, applyPhase.peakMiB, result.rowsSuccess, result.rowsUpdated);
    std::printf("  preview + apply: %.0f ms, processor %.0f ms\n", previewPhase.ms + applyPhase.ms,
                previewPhase.cpuMs + applyPhase.cpuMs);
    printPreviewStages(repositories, path, mode);
    const bool right = result.rowsSuccess == expectInserted && result.rowsUpdated == expectUpdated;
    if (!right)
        std::printf("  wrong counts\n");
    return CaseResult{right, previewPhase, applyPhase};
}

// The same rows inserted plainly, without validation or change records, in one
// transaction into a scratch copy of the clients table.
Phase plainInsert(AppDatabase &db, const QList<QStringList> &sheet)
{
    return measure([&] {
        awaitTask(db.transaction([&sheet](SqlConnection &c) {
            c.exec(QStringLiteral("DROP TABLE IF EXISTS temp.plain_clients"));
            c.exec(QStringLiteral("CREATE TEMP TABLE plain_clients AS SELECT * FROM clients WHERE 0"));
            const QStringList header = sheet.first();
            QStringList columns{QStringLiteral("id"), QStringLiteral("name")};
            for (const QString &column : header) {
                if (column != QLatin1String("organization_name") && column != QLatin1String("full_name"))
                    columns.append(column);
            }
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks.append(QStringLiteral("?"));
            const QString sql = QStringLiteral("INSERT INTO plain_clients (%1) VALUES (%2)")
                                    .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            for (qsizetype r = 1; r < sheet.size(); ++r) {
                const QStringList &cells = sheet[r];
                SqlParams params{QString::number(r), cells[1].isEmpty() ? cells[2] : cells[1]};
                for (qsizetype c = 0; c < header.size(); ++c) {
                    if (header[c] != QLatin1String("organization_name") && header[c] != QLatin1String("full_name"))
                        params.append(cells[c]);
                }
                c.execute(sql, params);
            }
            return 0;
        }));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesktopDatabase();
    bool ok = true;
    for (const int rows : {10'000, 100'000}) {
        QTemporaryDir dir;
        AppPaths::initWithRoot(dir.path());
        AppDatabase db;
        AppRepositories repositories(db);
        awaitTask(db.run([](SqlConnection &) { return 0; })); // open before timing

        const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
        {
            const QList<QStringList> sheet = clientSheet(rows);
            writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), sheet}});
        }
        const QString count = QLocale::c().toString(rows);
        std::printf("== %s clients (workbook %lld KiB); resident before: %.1f MiB\n", qPrintable(count),
                    QFileInfo(path).size() / 1024, bench::residentMemoryMiB());

        const CaseResult empty = runCase(repositories, path, DuplicateMode::SkipDuplicates,
                                         count + QStringLiteral(" clients into an empty table"), rows, 0);
        const CaseResult update = runCase(repositories, path, DuplicateMode::UpdateExisting,
                                          count + QStringLiteral(" clients in update mode over as many stored rows"),
                                          0, rows);
        const Phase plain = plainInsert(db, clientSheet(rows));
        std::printf("plain insert of the same %s rows in one transaction: %.0f ms (processor %.0f ms)\n",
                    qPrintable(count), plain.ms, plain.cpuMs);
        ok = ok && empty.countsRight && update.countsRight;
        if (rows == 100'000) {
            for (const CaseResult *result : {&empty, &update}) {
                const double previewMs = result->preview.ms;
                const double importMs = result->preview.ms + result->apply.ms;
                const double peak = qMax(result->preview.peakMiB, result->apply.peakMiB);
                const bool met = previewMs < kPreviewTargetMs && importMs < kImportTargetMs && peak < kPeakTargetMiB;
                std::printf("targets (%s): preview %.0f ms < %.0f, preview + apply %.0f ms < %.0f, peak %.1f MiB < %.0f: "
                            "%s\n",
                            result == &empty ? "empty table" : "update mode", previewMs, kPreviewTargetMs, importMs,
                            kImportTargetMs, peak, kPeakTargetMiB, met ? "met" : "MISSED");
            }
        }
    }
    return ok ? 0 : 1;
}
