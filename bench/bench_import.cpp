// Import benchmark: workbooks of 10,000 and of 100,000 clients previewed and applied into
// an empty table, then previewed and applied again in update mode over the rows they
// made. Preview (read, validation, duplicate detection) and apply (error report, one
// transaction with change records and the log row) are timed apart, each with the peak
// resident memory of the process and beside its floor, measured right before it: the
// sheet inflated and parsed by the XML parser with nothing done per cell (the preview's),
// and the values the import writes for the same rows inserted plainly, without change
// records, into a copy of the clients table without its indexes (a temporary table of
// the import's database) in one transaction (the apply's). For scale it also inserts
// them into the clients table of an empty database, indexes kept. Prints the figures and
// whether the 100,000-row import meets its targets (preview at most 2 times its floor,
// apply at most 3 times its floor, preview + apply < 3 s, peak < 150 MiB); it is not a
// test. Build it in Release, without sanitizers.

#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/excel/data/xlsx_writer.h"
#include "features/excel/domain/excel_validation_service.h"
#include "bench_await.h"
#include "peak_memory.h"
#include "working_organisation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <expat.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

using namespace kelmor;

namespace {

constexpr double kPreviewPerParseFloor = 2;
constexpr double kApplyPerInsertFloor = 3;
constexpr double kImportTargetMs = 3000;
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

// The preview's floor: the sheet inflated in chunks of 64 KiB and parsed by expat, set up
// as the reader sets it up (namespaces on), with handlers that only count the events.
Phase parseFloor(const QString &path)
{
    struct Counter {
        static void XMLCALL start(void *data, const XML_Char *, const XML_Char **) { ++*static_cast<qint64 *>(data); }
        static void XMLCALL end(void *data, const XML_Char *) { ++*static_cast<qint64 *>(data); }
        static void XMLCALL text(void *data, const XML_Char *, int) { ++*static_cast<qint64 *>(data); }
    };
    qint64 events = 0;
    const Phase phase = measure([&] {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")))
            throw std::runtime_error("parse floor: no sheet");
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("parse floor: cannot unpack the sheet");
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\1');
        XML_SetUserData(parser, &events);
        XML_SetElementHandler(parser, &Counter::start, &Counter::end);
        XML_SetCharacterDataHandler(parser, &Counter::text);
        constexpr int kChunk = 64 * 1024;
        for (bool done = false; !done;) {
            void *buffer = XML_GetBuffer(parser, kChunk);
            const qint64 read = file.read(static_cast<char *>(buffer), kChunk);
            done = read <= 0;
            if (XML_ParseBuffer(parser, int(qMax<qint64>(read, 0)), done ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
                throw std::runtime_error("parse floor: malformed sheet");
        }
        XML_ParserFree(parser);
    });
    if (events == 0)
        throw std::runtime_error("parse floor: nothing parsed");
    return phase;
}

// The apply's floor: the values the import writes for each row (its columns, an id and
// the two time stamps), inserted plainly, without change records, into a copy of the
// clients table without its indexes (a temporary table of the import's database) in one
// transaction. With `indexed`, into the clients table of an empty database instead, its
// indexes kept: that shows what the table's own indexes cost. The ids ascend, as the
// import's do.
Phase insertFloor(AppDatabase &importDatabase, int rows, bool indexed)
{
    const QList<QStringList> sheet = clientSheet(rows);
    QTemporaryDir dir;
    std::optional<AppDatabase> emptyDatabase;
    if (indexed) {
        emptyDatabase.emplace(AppDatabase::Options{dir.filePath(QStringLiteral("floor.sqlite")), {}, {}});
        awaitTask(emptyDatabase->run([](SqlConnection &) { return 0; })); // open before timing
    }
    AppDatabase &db = indexed ? *emptyDatabase : importDatabase;
    QStringList ids;
    ids.reserve(sheet.size());
    for (qsizetype r = 1; r < sheet.size(); ++r)
        ids.append(newUuidV4());
    std::sort(ids.begin(), ids.end());
    const QString now = localIsoNow();
    const Phase phase = measure([&] {
        awaitTask(db.transaction([&sheet, &ids, &now, indexed](SqlConnection &c) {
            QString table = QStringLiteral("clients");
            if (!indexed) {
                table = QStringLiteral("plain_clients");
                c.exec(QStringLiteral("DROP TABLE IF EXISTS temp.plain_clients"));
                c.exec(QStringLiteral("CREATE TEMP TABLE plain_clients AS SELECT * FROM clients WHERE 0"));
            }
            const QStringList &header = sheet.first();
            QStringList columns{QStringLiteral("id"), QStringLiteral("name")};
            for (const QString &column : header) {
                if (column != QLatin1String("organization_name") && column != QLatin1String("full_name"))
                    columns.append(column);
            }
            columns << QStringLiteral("created_at") << QStringLiteral("updated_at");
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, columns.join(QLatin1Char(',')), sqlPlaceholders(columns.size()));
            for (qsizetype r = 1; r < sheet.size(); ++r) {
                const QStringList &cells = sheet[r];
                SqlParams params{ids[r - 1], cells[1].isEmpty() ? cells[2] : cells[1]};
                for (qsizetype column = 0; column < header.size(); ++column) {
                    if (header[column] != QLatin1String("organization_name")
                        && header[column] != QLatin1String("full_name"))
                        params.append(cells[column]);
                }
                params << now << now;
                c.execute(sql, params);
            }
            return 0;
        }));
    });
    if (indexed)
        awaitTask(emptyDatabase->close());
    else
        awaitTask(db.run([](SqlConnection &c) { c.exec(QStringLiteral("DROP TABLE temp.plain_clients")); return 0; }));
    return phase;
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
    Phase parseFloor;
    Phase preview;
    Phase insertFloor;
    Phase apply;
};

CaseResult runCase(AppRepositories &repositories, const QString &path, int rows, DuplicateMode mode, const QString &label, int expectInserted, int expectUpdated)
{
    const Phase parsePhase = parseFloor(path);
    ExcelImportPreview preview;
    const Phase previewPhase = measure([&] {
        preview = awaitTask(repositories.excelImport().preview(path, ExcelDataType::Clients, mode));
    });
    const Phase insertPhase = insertFloor(repositories.database(), rows, false);
    ImportApplyResult result;
    const Phase applyPhase = measure([&] { result = awaitTask(repositories.importApply().apply(preview)); });

    std::printf("%s:\n", qPrintable(label));
    std::printf("  parse floor:  %.0f ms (processor %.0f ms): the sheet inflated and parsed, nothing done per cell\n",
                parsePhase.ms, parsePhase.cpuMs);
    std::printf("  preview:      %.0f ms (processor %.0f ms), %.2f x the parse floor, peak resident %.1f MiB "
                "(%d rows, %d marked)\n",
                previewPhase.ms, previewPhase.cpuMs, previewPhase.ms / parsePhase.ms, previewPhase.peakMiB,
                preview.rowsTotal(), preview.rowsWarnings());
    std::printf("  insert floor: %.0f ms (processor %.0f ms): the rows inserted plainly into a copy of the table "
                "without its indexes\n",
                insertPhase.ms, insertPhase.cpuMs);
    std::printf("  apply:        %.0f ms (processor %.0f ms), %.2f x the insert floor, peak resident %.1f MiB "
                "(%d inserted, %d updated)\n",
                applyPhase.ms, applyPhase.cpuMs, applyPhase.ms / insertPhase.ms, applyPhase.peakMiB,
                result.rowsSuccess, result.rowsUpdated);
    std::printf("  preview + apply: %.0f ms, processor %.0f ms\n", previewPhase.ms + applyPhase.ms,
                previewPhase.cpuMs + applyPhase.cpuMs);
    printPreviewStages(repositories, path, mode);
    const bool right = result.rowsSuccess == expectInserted && result.rowsUpdated == expectUpdated;
    if (!right)
        std::printf("  wrong counts\n");
    return CaseResult{right, parsePhase, previewPhase, insertPhase, applyPhase};
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Each target of the 100,000-row import on a line of its own, with the floor it is
// judged against.
void printTargets(const char *label, const CaseResult &result)
{
    const double previewLimit = kPreviewPerParseFloor * result.parseFloor.ms;
    const double applyLimit = kApplyPerInsertFloor * result.insertFloor.ms;
    const double importMs = result.preview.ms + result.apply.ms;
    const double peak = qMax(result.preview.peakMiB, result.apply.peakMiB);
    std::printf("targets (%s):\n", label);
    std::printf("  preview %.0f ms <= %.0f x parse floor %.0f ms = %.0f ms: %s\n", result.preview.ms,
                kPreviewPerParseFloor, result.parseFloor.ms, previewLimit, verdict(result.preview.ms <= previewLimit));
    std::printf("  apply %.0f ms <= %.0f x insert floor %.0f ms = %.0f ms: %s\n", result.apply.ms,
                kApplyPerInsertFloor, result.insertFloor.ms, applyLimit, verdict(result.apply.ms <= applyLimit));
    std::printf("  preview + apply %.0f ms < %.0f ms: %s\n", importMs, kImportTargetMs,
                verdict(importMs < kImportTargetMs));
    std::printf("  peak %.1f MiB < %.0f MiB: %s\n", peak, kPeakTargetMiB, verdict(peak < kPeakTargetMiB));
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
        bench::workForAnOrganisation(db);

        const QString path = dir.filePath(QStringLiteral("clients.xlsx"));
        writeXlsxWorkbook(path, {XlsxSheet{QStringLiteral("clients"), clientSheet(rows)}});
        const QString count = QLocale::c().toString(rows);
        std::printf("== %s clients (workbook %lld KiB); resident before: %.1f MiB\n", qPrintable(count),
                    QFileInfo(path).size() / 1024, bench::residentMemoryMiB());

        const CaseResult empty = runCase(repositories, path, rows, DuplicateMode::SkipDuplicates,
                                         count + QStringLiteral(" clients into an empty table"), rows, 0);
        const CaseResult update = runCase(repositories, path, rows, DuplicateMode::UpdateExisting,
                                          count + QStringLiteral(" clients in update mode over as many stored rows"),
                                          0, rows);
        const Phase indexed = insertFloor(db, rows, true);
        std::printf("for scale: the same rows inserted plainly into the clients table of an empty database, its "
                    "indexes kept: %.0f ms (processor %.0f ms)\n",
                    indexed.ms, indexed.cpuMs);
        ok = ok && empty.countsRight && update.countsRight;
        if (rows == 100'000) {
            printTargets("empty table", empty);
            printTargets("update mode", update);
        }
    }
    return ok ? 0 : 1;
}
