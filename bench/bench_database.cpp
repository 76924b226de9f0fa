// Database benchmark: reopening a large v30 file, upgrading a large file of the first
// schema version (with the copy taken before it), making a document on the large file
// against an empty one, and the cost of recorded writes against plain inserts. Prints
// the figures; it is not a test.

#include "bench_median.h"
#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/document_numbers.h"
#include "core/database/pre_migration_backup.h"
#include "core/storage/app_paths.h"
#include "core/sync/change_recorder.h"
#include "features/documents/data/document_repository.h"
#include "peak_memory.h"
#include "support/older_schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelmor;

namespace {

// Used for both the current file and the version 1 file, so their figures speak of the same number
// of documents.
constexpr int kDocuments = 10'000;
constexpr int kWrites = 10'000;
constexpr int kCreations = 200;

// Defect reports numbered in this year, as the numbers a new one must pass.
void fillDocuments(AppDatabase &db)
{
    // One transaction for the whole fill. Each document brings 3 defects, 3 photographs, 4 cost
    // lines and 1 signature, so 12 rows with itself and 120,000 in the file.
    QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QString now = localIsoNow();
        // The numbers must carry the current year: creationMs makes its reports now, and the
        // comparison is about numbering beside 10,000 of the same type and year.
        const int year = localNow().date().year();
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QStringLiteral("doc-%1").arg(i);
            // Numbers run from 000001 to 010000, padded to six digits, without a gap.
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "created_at, updated_at) VALUES (?, 'defect_report', ?, 'draft', 'ru', ?, ?)"),
                      {id, QStringLiteral("DV-%1-%2").arg(year).arg(i + 1, 6, 10, QLatin1Char('0')), now, now});
            for (int k = 0; k < 3; ++k) {
                c.execute(QStringLiteral("INSERT INTO defects (id, document_id, number, description, sort_order, "
                                         "created_at, updated_at) VALUES (?, ?, ?, 'Leak at the seal', ?, ?, ?)"),
                          {newUuidV4(), id, k + 1, k + 1, now, now});
                // Rows alone: the paths name photographs that are not written to disk, as no step
                // here reads them.
                c.execute(QStringLiteral("INSERT INTO document_photos (id, document_id, photo_type, original_path, "
                                         "sort_order, created_at, updated_at) VALUES (?, ?, 'general', ?, ?, ?, ?)"),
                          {newUuidV4(), id, QStringLiteral("kelmor/documents/%1/photos/general/%2.jpg").arg(id).arg(k),
                           k + 1, now, now});
            }
            for (int k = 0; k < 4; ++k) {
                c.execute(QStringLiteral("INSERT INTO work_order_cost_lines (id, document_id, sort_order, name, "
                                         "created_at, updated_at) VALUES (?, ?, ?, 'Labour', ?, ?)"),
                          {newUuidV4(), id, k + 1, now, now});
            }
            c.execute(QStringLiteral("INSERT INTO signatures (id, document_id, signature_type, person_name, "
                                     "created_at, updated_at) VALUES (?, ?, 'executor', 'Ivanov', ?, ?)"),
                      {newUuidV4(), id, now, now});
        }
    }));
}

// The same documents in a file of schema version 1: no photographs or line items yet,
// defects and stages without their sort order.
void fillVersionOneDocuments(const QString &path)
{
    // A plain connection, not AppDatabase, whose open would upgrade the file to the current schema
    // before the old rows are in. It goes out of scope with this function, before main copies the
    // file.
    auto c = SqlConnection::open(path);
    // Eight rows per document here (itself, 3 defects, 3 stages, 1 signature), 80,000 in all, so
    // the upgrade has existing children to carry over and not just documents.
    c->transaction([&] {
        const QString now = localIsoNow();
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QStringLiteral("doc-%1").arg(i);
            // The year is fixed and the count starts at 0: DV-2020-000000 to DV-2020-009999.
            // Nothing is created in this file later, so the numbers need not be of this year.
            c->execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                      "created_at, updated_at) VALUES (?, 'defect_report', ?, 'draft', 'ru', ?, ?)"),
                       {id, QStringLiteral("DV-2020-%1").arg(i, 6, 10, QLatin1Char('0')), now, now});
            for (int k = 0; k < 3; ++k) {
                c->execute(QStringLiteral("INSERT INTO defects (id, document_id, number, description, created_at, "
                                          "updated_at) VALUES (?, ?, ?, 'Leak at the seal', ?, ?)"),
                           {newUuidV4(), id, k + 1, now, now});
                c->execute(QStringLiteral("INSERT INTO inspection_stages (id, document_id, number, title, created_at, "
                                          "updated_at) VALUES (?, ?, ?, 'Visual check', ?, ?)"),
                           {newUuidV4(), id, k + 1, now, now});
            }
            c->execute(QStringLiteral("INSERT INTO signatures (id, document_id, signature_type, person_name, "
                                      "created_at, updated_at) VALUES (?, ?, 'executor', 'Ivanov', ?, ?)"),
                       {newUuidV4(), id, now, now});
        }
    });
}

// Takes the median of seven opens, each by a new AppDatabase, since an instance already open would
// have nothing left to do. The file was written moments ago and no cache is dropped, so these are
// opens of a file the system may still hold in memory.
double reopenMs(const QString &path)
{
    std::vector<double> samples;
    for (int run = 0; run < 7; ++run) {
        AppDatabase db(AppDatabase::Options{path, {}});
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(db.instance());
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Awaited outside the measured span, so the file is closed before the next run opens it
        // and closing adds nothing to the sample.
        QCoro::waitFor(db.close());
    }
    return bench::median(samples);
}

// The median time of making a defect report, each awaited as the type screen awaits it;
// `lastNumber` is the number the last one was given.
double creationMs(AppDatabase &db, QString &lastNumber)
{
    DocumentRepository documents(db);
    // Opens the file first; otherwise the first sample would include the open and, for the empty
    // file, the making of its schema.
    QCoro::waitFor(db.instance());
    std::vector<double> samples;
    QString id;
    for (int i = 0; i < kCreations; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The id is kept past the loop so that the last report can be looked up once timing is
        // over.
        id = QCoro::waitFor(documents.create(DocumentType::DefectReport, std::nullopt));
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Read after the last sample, so the lookup costs the median nothing. The id comes from a
    // creation that has just finished, which is why the result is dereferenced directly.
    lastNumber = QCoro::waitFor(documents.byId(id))->documentNumber;
    return bench::median(samples);
}

// The mean time of taking a defect report's number alone, many in one transaction.
double numberMicros(AppDatabase &db)
{
    constexpr int kTakes = 2'000;
    // The timer starts and stops inside the transaction, so beginning and committing are left out.
    // 30 ms for the 2,000 takes would give 30,000 / 2,000 = 15 us each. The numbers are used up
    // without documents, so this belongs after creationMs, whose last number it would otherwise
    // shift.
    return QCoro::waitFor(db.transaction([](SqlConnection &c) {
        const QDateTime now = localNow();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kTakes; ++i)
            takeNextDocumentNumber(c, QStringLiteral("defect_report"), now);
        return double(timer.nsecsElapsed()) / 1e3 / kTakes;
    }));
}

// Each write is its own awaited transaction, as a repository save is.
double writesMs(AppDatabase &db, bool recorded)
{
    // Opening is kept out of the total, which would otherwise carry the schema's making in both
    // variants.
    QCoro::waitFor(db.instance());
    const QString now = localIsoNow();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kWrites; ++i) {
        const QString id = newUuidV4();
        QCoro::waitFor(db.transaction([id, now, recorded](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO clients (id, name, inn, created_at, updated_at) "
                                     "VALUES (?, 'Client', '7701234567', ?, ?)"),
                      {id, now, now});
            // The sole difference between the two variants. The change is recorded in the insert's
            // own transaction, so both make 10,000 commits and the ratio shows the cost of
            // recording, not of more commits.
            if (recorded)
                ChangeRecorder().markUpsert(c, QStringLiteral("clients"), id);
        }));
    }
    // The total for all writes, not a mean: 5,000 ms here is 0.5 ms per write.
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    initDesktopDatabase();
    // Holds each database file made below. Being declared before the databases, it is removed
    // after they are destroyed.
    QTemporaryDir dir;
    AppPaths::initWithRoot(dir.path());

    const QString bigFile = dir.filePath(QStringLiteral("big.sqlite"));
    {
        // The block ends the filling database's life, closed, before reopenMs opens the same file.
        AppDatabase db(AppDatabase::Options{bigFile, {}});
        fillDocuments(db);
        QCoro::waitFor(db.close());
    }
    const double reopen = reopenMs(bigFile);
    std::printf("reopen and verify (v30, %d documents with children): %.1f ms (target < 100 ms)\n", kDocuments, reopen);

    const QString oldFile = dir.filePath(QStringLiteral("old.sqlite"));
    test::writeOlderDatabase(oldFile, 1);
    fillVersionOneDocuments(oldFile);
    const QString copyProbe = dir.filePath(QStringLiteral("copy-probe.sqlite"));
    // The copy is timed on a duplicate, so the probe leaves the original as it was for the upgrade
    // below. It has to come after the fill, or the probe would be a nearly empty file.
    QFile::copy(oldFile, copyProbe);
    QElapsedTimer timer;
    double copyMs = 0;
    {
        // Taken as the open takes it: under the write lock, through the connection.
        auto probe = SqlConnection::open(copyProbe);
        probe->transaction([&] {
            // Started inside the callback, once the transaction has begun, so waiting for the lock
            // is not counted.
            timer.start();
            copyBeforeMigration(*probe, copyProbe);
            copyMs = double(timer.nsecsElapsed()) / 1e6;
        });
    }
    {
        AppDatabase db(AppDatabase::Options{oldFile, {}});
        // Without the reset the peak could be that of the earlier fills. The growth is the new
        // peak less what was resident just before: 95 MiB after 60 MiB gives +35.
        bench::resetPeakMemory();
        const double residentBefore = bench::residentMemoryMiB();
        timer.restart();
        // Measured once, not as a median: after this open the file has the new schema, so a second
        // one would have nothing to upgrade. The time includes the open's own copy.
        QCoro::waitFor(db.instance());
        const double upgradeMs = double(timer.nsecsElapsed()) / 1e6;
        const double peakGrowth = bench::peakMemoryMiB() - residentBefore;
        QCoro::waitFor(db.close());
        std::printf("pre-migration copy of a version-1 file of %.1f MB: %.1f ms\n",
                    double(QFileInfo(copyProbe).size()) / 1e6, copyMs);
        std::printf("open of that file: copy, upgrade 1 -> 30 and verify (%d documents): %.1f ms, peak memory "
                    "+%.1f MiB\n",
                    kDocuments, upgradeMs, peakGrowth);
    }

    {
        AppDatabase big(AppDatabase::Options{bigFile, {}});
        AppDatabase empty(AppDatabase::Options{dir.filePath(QStringLiteral("empty.sqlite")), {}});
        QString bigNumber;
        QString emptyNumber;
        // Creations add up, so the median compares a file going from 10,000 to 10,200 reports with
        // one going from none to 200.
        const double onBig = creationMs(big, bigNumber);
        const double onEmpty = creationMs(empty, emptyNumber);
        std::printf("making a defect report, median of %d: %.3f ms beside %d of its type and year (last %s), "
                    "%.3f ms in an empty file: %.2fx (target <= 1.2x)\n",
                    kCreations, onBig, kDocuments, qPrintable(bigNumber), onEmpty, onBig / onEmpty);
        // Arguments may be evaluated in either order; that does no harm, as each call works on its
        // own file.
        std::printf("of which the number: %.1f us beside them, %.1f us in the empty file\n", numberMicros(big),
                    numberMicros(empty));
        QCoro::waitFor(big.close());
        QCoro::waitFor(empty.close());
    }

    // Separate files, both starting empty, so the second variant does not insert beside the first
    // one's 10,000 clients.
    AppDatabase plainDb(AppDatabase::Options{dir.filePath(QStringLiteral("plain.sqlite")), {}});
    AppDatabase recordedDb(AppDatabase::Options{dir.filePath(QStringLiteral("recorded.sqlite")), {}});
    const double plain = writesMs(plainDb, false);
    const double recorded = writesMs(recordedDb, true);
    std::printf("%d plain inserts, one transaction each: %.0f ms\n", kWrites, plain);
    std::printf("%d recorded writes, one transaction each: %.0f ms\n", kWrites, recorded);
    // 8,000 ms recorded against 5,000 ms plain prints 1.60x.
    std::printf("recorded / plain: %.2fx (target <= 2.0x)\n", recorded / plain);
    // The targets are printed for the reader and not checked, so a missed one does not change the
    // exit code.
    return 0;
}
