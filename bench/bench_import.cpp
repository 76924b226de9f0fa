// Import benchmark: a workbook of 10,000 clients previewed and applied into an empty
// table, then previewed and applied again in update mode over the 10,000 rows it made.
// Preview (read, validation, duplicate detection) and apply (error report, one
// transaction with change records and the log row) are timed apart, each with the peak
// resident memory. Prints the figures; it is not a test. Build without sanitizers.

#include "app/app_repositories.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/excel/data/xlsx_writer.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <sys/resource.h>

#include <cstdio>
#include <exception>
#include <optional>

using namespace kelmor;

namespace {

constexpr int kRows = 10'000;

// Organisations by INN and private persons (matched by name and phone), with Cyrillic
// text throughout.
QList<QStringList> clientSheet()
{
    QList<QStringList> rows{{"client_type", "organization_name", "full_name", "inn", "phone", "email",
                             "contact_person", "comment", "contact_position", "address"}};
    rows.reserve(kRows + 1);
    for (int i = 0; i < kRows; ++i) {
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

// Runs the event loop until the task is done; its failure ends the benchmark.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    auto settle = [](QCoro::Task<T> t, std::optional<T> *out, std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(settle(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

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
    const XlsxRows read = awaitTask(repositories.workbooks().readRows(path, QStringLiteral("clients")));
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const ExcelImportPreview validated = ExcelValidationService().validate(
        ExcelDataType::Clients, read.columns, read.rows, path, QStringLiteral("clients.xlsx"), mode);
    const double validateMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    DuplicateDetectionService duplicates(repositories.database());
    const ExcelImportPreview marked = awaitTask(duplicates.markDuplicates(validated));
    const double markMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("  preview stages: read %.0f ms, validate %.0f ms, mark duplicates %.0f ms (%d rows)\n", readMs,
                validateMs, markMs, marked.rowsTotal());
}

bool runCase(AppRepositories &repositories, const QString &path, DuplicateMode mode, const char *label,
             int expectInserted, int expectUpdated)
{
    ExcelImportPreview preview;
    const Phase previewPhase = measure([&] {
        preview = awaitTask(repositories.excelImport().preview(path, ExcelDataType::Clients, mode));
    });
    ImportApplyResult result;
    const Phase applyPhase = measure([&] { result = awaitTask(repositories.importApply().apply(preview)); });

    std::printf("%s:\n", label);
    std::printf("  preview: %.0f ms (processor %.0f ms), peak resident %.1f MiB (%d rows, %d marked)\n",
                previewPhase.ms, previewPhase.cpuMs, previewPhase.peakMiB, preview.rowsTotal(),
                preview.rowsWarnings());
    std::printf("  apply:   %.0f ms (processor %.0f ms), peak resident %.1f MiB (%d inserted, %d updated)\n",
                applyPhase.ms, applyPhase.cpuMs, applyPhase.peakMiB, result.rowsSuccess, result.rowsUpdated);
    std::printf("  preview + apply: %.0f ms, processor %.0f ms (target < 2000 ms)\n", previewPhase.ms + applyPhase.ms,
                previewPhase.cpuMs + applyPhase.cpuMs);
    printPreviewStages(repositories, path, mode);
    if (result.rowsSuccess != expectInserted || result.rowsUpdated != expectUpdated) {
        std::printf("  wrong counts\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesktopDatabase();
    QTemporaryDir dir;
    AppPaths::initWithRoot(dir.path());
    AppDatabase db;
    AppRepositories repositories(db);
    awaitTask(db.run([](SqlConnection &) { return 0; })); // open before timing

    const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
    writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), clientSheet()}});
    std::printf("resident after opening the database and writing the workbook: %.1f MiB\n",
                bench::residentMemoryMiB());

    const bool empty = runCase(repositories, path, DuplicateMode::SkipDuplicates,
                               "10,000 clients into an empty table", kRows, 0);
    const bool update = runCase(repositories, path, DuplicateMode::UpdateExisting,
                                "10,000 clients in update mode over 10,000 stored rows", 0, kRows);
    return empty && update ? 0 : 1;
}
