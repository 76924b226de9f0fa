/*
 * These tests collect a diagnostics report from databases and folders prepared for each case, and
 * compare its JSON values, key order and exported file. The clock is pinned around every test
 * function, because the time goes into both the report and the export's file name. collect()
 * returns the report in memory, while exportReport() writes it below the data root's diagnostics
 * folder. Failures are covered on two sides: a root that takes no files gives a report with a
 * false value, but a database that does not open makes the call throw.
 */
#include "backup_test_support.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace kelmor;

namespace {

// The 5 milliseconds show that the report pads them to ".005". The export's name uses only the
// date, hour and minute, giving "2026-05-06_17-08".
const QDateTime kReportTime(QDate(2026, 5, 6), QTime(17, 8, 9, 5));

// The keys in the order the report must have them. A key added to the report has to be added here
// at the same place.
const std::vector<std::string> kReportKeys{
    "app",
    "version",
    "generated_at",
    "platform",
    "os_version",
    "runtime_version",
    "documents_count",
    "drafts_count",
    "clients_count",
    "equipment_count",
    "defect_templates_count",
    "photos_count",
    "pdf_count",
    "error_log_count",
    "local_storage_size_bytes",
    "database_available",
    "storage_available",
    "camera_check",
    "gallery_check",
    "privacy_note",
};

// ordered_json iterates in insertion order, so the result shows the order in which the report was
// built; a plain json object would give the keys sorted.
std::vector<std::string> keysOf(const nlohmann::ordered_json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The id also serves as the document number. Leaving out deletedAt passes an invalid QVariant,
// meaning a document that is not deleted.
void addDocument(AppDatabase &db, const QString &id, const QString &status, const QVariant &deletedAt = {})
{
    test::executeOn(
        db,
        "INSERT INTO documents (id, document_type, document_number, status, language, created_at, updated_at, "
        "deleted_at) VALUES (?, 'defect_report', ?, ?, 'ru', 't', 't', ?)",
        {id, id, status, deletedAt});
}

// QFileInfo::size() is 0 for a file that does not exist, so side files that SQLite has not made
// add nothing to the sum.
qint64 databaseFilesSize(const QString &databasePath)
{
    qint64 total = 0;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        total += QFileInfo(databasePath + QLatin1String(suffix)).size();
    return total;
}

// The names start with a dot, so QDir::Hidden is needed: without it the search would find nothing
// on Unix and the check for leftovers would pass for no reason.
QStringList probeFilesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {".kelmor_*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

class TestDiagnostics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setClockOverride([] { return kReportTime; });
    }
    void cleanup() { clearClockOverride(); }
    void emptyDatabaseGivesEveryKeyInOrder();
    void countsTakeWholeTables();
    void sizeIsThatOfTheApplicationsData();
    void unwritableRootAnswersFalse();
    void failedOpenFailsTheReport();
    void exportWritesOneFilePerMinute();
};

void TestDiagnostics::emptyDatabaseGivesEveryKeyInOrder()
{
    test::TempDataRoot root;
    AppDatabase db;
    DiagnosticsService service(db);
    const DiagnosticsReport report = test::await(service.collect());
    const nlohmann::ordered_json &data = report.data;

    QCOMPARE(keysOf(data), kReportKeys);
    QCOMPARE(data["app"], "Kelmor");
    // A literal, as in the export test below, so both have to follow a change of the application's
    // version.
    QCOMPARE(data["version"], "v0.012");
    QCOMPARE(data["generated_at"], "2026-05-06T17:08:09.005");
    QCOMPARE(QString::fromStdString(data["os_version"]), QSysInfo::prettyProductName());
    QCOMPARE(data["runtime_version"], qVersion());
    for (const char *key : {"documents_count", "drafts_count", "clients_count", "equipment_count",
                            "defect_templates_count", "photos_count", "pdf_count", "error_log_count"}) {
        // The type is checked before the value because get<qint64>() would also convert a
        // floating-point number or a boolean.
        QVERIFY2(data[key].is_number_integer(), key);
        QCOMPARE(data[key].get<qint64>(), 0);
    }
    QCOMPARE(data["database_available"], true);
    QCOMPARE(data["storage_available"], true);
    QCOMPARE(data["camera_check"], "not_available_on_this_platform");
    QCOMPARE(data["gallery_check"], "not_available_on_this_platform");
    QVERIFY(data["privacy_note"].get<std::string>().starts_with("This report contains counters"));
    QCOMPARE(data["local_storage_size_bytes"].get<qint64>(), report.localStorageSizeBytes);
    // Testing whether the storage can be written to must leave no file behind.
    QVERIFY(probeFilesUnder(root.path()).isEmpty());
}

// The counters take in soft-deleted rows, and two of them select by value: drafts by document
// status, PDFs by file type.
void TestDiagnostics::countsTakeWholeTables()
{
    test::TempDataRoot root;
    AppDatabase db;
    addDocument(db, "d1", "draft");
    addDocument(db, "d2", "ready_for_review");
    addDocument(db, "d3", "changed_after_pdf_generation");
    addDocument(db, "d4", "pdf_generated");
    addDocument(db, "d5", "draft", "2026-05-01T10:00:00.000"); // soft-deleted: still counted
    test::executeOn(db, "INSERT INTO generated_files (id, document_id, file_type, file_path, created_at) VALUES "
                        "('g1', 'd4', 'pdf', 'generated/d4/a.pdf', 't'), ('g2', 'd4', 'xlsx', 'excel/x.xlsx', 't')");
    test::executeOn(db, "INSERT INTO clients (id, name, created_at, updated_at, deleted_at) VALUES "
                        "('c1', 'A', 't', 't', NULL), ('c2', 'B', 't', 't', 't')");
    test::executeOn(
        db, "INSERT INTO document_photos (id, document_id, created_at, updated_at) VALUES ('p1', 'd1', 't', 't')");
    test::executeOn(db, "INSERT INTO error_logs (id, created_at, level, category) VALUES ('l1', 't', 'error', 'ui')");

    DiagnosticsService service(db);
    const nlohmann::ordered_json data = test::await(service.collect()).data;
    QCOMPARE(data["documents_count"].get<int>(), 5);
    // Every status here but pdf_generated counts as a draft: d1, d2, d3 and the soft-deleted d5.
    QCOMPARE(data["drafts_count"].get<int>(), 4);
    // Only g1 counts; g2 is a spreadsheet in the same table.
    QCOMPARE(data["pdf_count"].get<int>(), 1);
    QCOMPARE(data["clients_count"].get<int>(), 2);
    QCOMPARE(data["photos_count"].get<int>(), 1);
    QCOMPARE(data["error_log_count"].get<int>(), 1);
    QCOMPARE(data["equipment_count"].get<int>(), 0);
}

// The size is the sum of the application's data folders and database files, without following
// links. The files differ in size, so a wrong total hints at which one was counted or missed.
void TestDiagnostics::sizeIsThatOfTheApplicationsData()
{
    test::TempDataRoot root;
    AppDatabase db;
    // Opens the database so that its files exist before the size is taken.
    test::await(db.instance());
    test::writeFile(root.filePath("kelmor/documents/d1/photos/p1.jpg"), QByteArray(70'000, 'p'));
    test::writeFile(root.filePath("generated/d1/Act.pdf"), QByteArray(5'000, 'f'));
    test::writeFile(root.filePath("excel/exports/x.xlsx"), QByteArray(300, 'x'));
    // Not the application's data: the user's files, earlier backups and reports.
    test::writeFile(root.filePath("Music/song.mp3"), QByteArray(40'000, 'm'));
    test::writeFile(root.filePath("backups/Kelmor_backup_2026-01-01_10-00.zip"), QByteArray(20'000, 'b'));
    test::writeFile(root.filePath("diagnostics/old.json"), QByteArray(900, 'd'));
    // A link to a large folder elsewhere, and a link that loops back into the data.
    QTemporaryDir elsewhere;
    test::writeFile(elsewhere.filePath("big.bin"), QByteArray(1 << 20, 'e'));
    QVERIFY(QFile::link(elsewhere.path(), root.filePath("kelmor/elsewhere")));
    // Following this link would lead from kelmor/documents back to kelmor without end.
    QVERIFY(QFile::link(root.filePath("kelmor"), root.filePath("kelmor/documents/loop")));
    // A link to a file that is already counted: following it would add the 5,000 bytes a second
    // time.
    QVERIFY(QFile::link(root.filePath("generated/d1/Act.pdf"), root.filePath("generated/d1/Act-link.pdf")));
    // A folder that cannot be listed is skipped (a process that may read anything still
    // lists it, and then its file counts).
    const QString closed = root.filePath("companies/closed");
    test::writeFile(closed + "/logo.png", QByteArray(1'000, 'l'));
    QVERIFY(QFile::setPermissions(closed, QFileDevice::Permissions()));
    // Asks the system instead of assuming: a privileged process can list the folder in spite of
    // its permissions, and the expected size depends on that.
    const bool closedListable = QDirIterator(closed, QDir::Files).hasNext();

    DiagnosticsService service(db);
    const DiagnosticsReport report = test::await(service.collect());
    // Given back before the comparisons, because a failed QCOMPARE leaves the function, and the
    // temporary root could not be cleared with the folder still closed.
    QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // 75,300 bytes of data files, 1,000 more if the closed folder could be listed, and the
    // database files as they are now.
    const qint64 expected =
        70'000 + 5'000 + 300 + (closedListable ? 1'000 : 0) + databaseFilesSize(root.databasePath());
    QCOMPARE(report.localStorageSizeBytes, expected);
    QCOMPARE(report.data["local_storage_size_bytes"].get<qint64>(), expected);
}

void TestDiagnostics::unwritableRootAnswersFalse()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs a folder that nobody may write into");
#endif
    // Nobody, not even a process that may write anywhere else, creates a file there.
    QTemporaryDir databaseFolder;
    AppPaths::initWithRoot(QStringLiteral("/proc/self"));
    // The database gets a folder of its own, since the root cannot hold one. This keeps the two
    // answers apart: storage false, database true.
    AppDatabase db(AppDatabase::Options{databaseFolder.filePath("kelmor.sqlite"), {}, {}});
    DiagnosticsService service(db);
    const DiagnosticsReport report = test::await(service.collect());
    QCOMPARE(report.data["storage_available"], false);
    QCOMPARE(report.data["database_available"], true);
    QVERIFY(!QFile::exists(QStringLiteral("/proc/self/.kelmor_storage_check")));
}

// An error from opening the database reaches the caller of both collect() and exportReport(), and
// no report file is left.
void TestDiagnostics::failedOpenFailsTheReport()
{
    test::TempDataRoot root;
    AppDatabase db(AppDatabase::Options{{}, [] { throw std::runtime_error("disk gone"); }, {}});
    DiagnosticsService service(db);
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(service.collect()));
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(service.exportReport()));
    // The folder may have been made before the failure, so an empty one is accepted as well.
    QVERIFY(!QDir(root.filePath("diagnostics")).exists() || QDir(root.filePath("diagnostics")).isEmpty());
}

// The file name stops at the minute, so a second export at 17:08:49 has the same path as the one
// at 17:08:09 and must replace it.
void TestDiagnostics::exportWritesOneFilePerMinute()
{
    test::TempDataRoot root;
    AppDatabase db;
    DiagnosticsService service(db);
    const QString path = test::await(service.exportReport());
    QCOMPARE(path, QDir(root.path()).filePath("diagnostics/Kelmor_diagnostics_2026-05-06_17-08.json"));
    const QByteArray bytes = test::fileBytes(path);
    QVERIFY2(bytes.startsWith("{\n  \"app\": \"Kelmor\",\n  \"version\": \"v0.012\",\n"), bytes.left(80).constData());
    // trimmed() drops whitespace at the end, so a final newline is allowed but not required.
    QVERIFY(bytes.trimmed().endsWith("\"privacy_note\": \"This report contains counters and technical status only. "
                                     "Photos and PDF documents are not included.\"\n}"));
    const auto written = nlohmann::ordered_json::parse(bytes.toStdString());
    QCOMPARE(keysOf(written), kReportKeys);
    QVERIFY(written["documents_count"].is_number_integer());
    QVERIFY(written["database_available"].is_boolean());

    // Later in the same minute, with one document more: the file is replaced.
    setClockOverride([] { return kReportTime.addSecs(40); });
    addDocument(db, "d1", "draft");
    QCOMPARE(test::await(service.exportReport()), path);
    // Hidden files are listed too, so a temporary file left from the replacement would show.
    QCOMPARE(QDir(root.filePath("diagnostics")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
    // The first export counted no documents; 1 proves that the content was replaced and not just
    // the name kept.
    QCOMPARE(nlohmann::ordered_json::parse(test::fileBytes(path).toStdString())["documents_count"].get<int>(), 1);
}

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "test_diagnostics.moc"
