/*
 * Tests creating and validating backups against a temporary data root and a real database. The
 * archive tests fill the root, run createBackup and inspect the resulting file with zipinfo, unzip
 * and a second database connection, covering contents, writes made during the backup and a read
 * that fails part way. The validation test is driven by a table of hand-made archives. The tests
 * share a fixed clock, which decides the archive's name and the manifest's time, and the
 * process-wide file fault hook; both are reset after each test.
 */
#include "backup_test_support.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/file_faults.h"
#include "features/data_maintenance/application/backup_service.h"
#include "support/await_task.h"
#include "support/run_program.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using test::ArchiveEntry;

namespace {

// The seconds show where precision is kept: the archive name ends in 10-42, while the manifest
// records 10:42:17.000.
const QDateTime kBackupTime(QDate(2026, 3, 1), QTime(10, 42, 17));

// Files a backup holds, under the application's own folders.
const QMap<QString, QByteArray> kDataFiles{
    {QStringLiteral("kelmor/documents/d1/photos/p1.jpg"), QByteArray(300'000, 'p')},
    {QStringLiteral("documents/d1/signatures/s1.png"), "signature"},
    {QStringLiteral("generated/d1/Act.pdf"), "%PDF-1.4"},
    {QStringLiteral("companies/c1/logo.png"), "logo"},
    {QStringLiteral("sync_blobs/0a1b"), "blob"},
    {QStringLiteral("annotations/p1_annotated.png"), "marks"},
    {QStringLiteral("excel/exports/Kelmor_clients_export_2026-03-01.xlsx"), "xlsx"},
    {QStringLiteral("feedback/kelmor_v0_001.sqlite"), "a file that only shares the name"},
    {QStringLiteral("feedback/manifest.json"), "{}"},
    {QStringLiteral("kelmor/a/b/c/d/deep.txt"), "nested"},
};

// Files of the data root (the user's documents folder) that are none of the application's data.
const QMap<QString, QByteArray> kOtherFiles{
    {QStringLiteral("private.txt"), "the user's own"},
    {QStringLiteral("Music/a.mp3"), "music"},
    {QStringLiteral("manifest.json"), "{\"app\":\"Other\"}"},
    {QStringLiteral("backups/Kelmor_backup_2026-02-01_09-00.zip"), "an earlier backup"},
    {QStringLiteral("diagnostics/Kelmor_diagnostics.json"), "{}"},
    {QStringLiteral("cache/c.bin"), "cache"},
    {QStringLiteral("tmp/t.bin"), "tmp"},
    {QStringLiteral("kelmor_v0_001.sqlite.pre_migration"), "old copy"},
    {QStringLiteral("kelmor_v0_001.sqlite.before_restore"), "old copy"},
    {QStringLiteral("kelmor_v0_001.sqlite-journal"), "journal"},
};

// The map's keys are paths relative to the data root, and writeFile creates the folders in
// between.
void putFiles(const test::TempDataRoot &root, const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        test::writeFile(root.filePath(it.key()), it.value());
}

// Inserts ids k`from` to k(`from` + `count` - 1) in one transaction, so (0, 3) gives k0, k1 and
// k2. The 200-character comment gives each row some bulk, which makes a large `count` produce a
// database of several megabytes.
void addClients(AppDatabase &db, int from, int count)
{
    test::await(db.transaction([from, count](SqlConnection &c) {
        for (int i = from; i < from + count; ++i) {
            c.execute(
                QStringLiteral("INSERT INTO clients (id, name, comment, created_at, updated_at) VALUES (?, ?, ?, "
                               "'t', 't')"),
                {QStringLiteral("k%1").arg(i), QStringLiteral("Client %1").arg(i), QString(200, QLatin1Char('c'))});
        }
    }));
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row.
    void init()
    {
        setClockOverride([] { return kBackupTime; });
    }
    // Runs also when a failed check has returned early from the test, so neither the clock nor a
    // fault reaches the next one.
    void cleanup()
    {
        clearClockOverride();
        FileFaults::install(nullptr);
    }
    void archiveHoldsTheDataAndNothingElse();
    void writesDuringABackupLeaveAWholeSnapshot();
    void failedReadLeavesNoArchive();
    void validation_data();
    void validation();
};

// Mixes the application's files with foreign ones and links in the same root, then checks the
// archive from several sides: names, bytes, entry attributes, the database inside and what remains
// in the backups folder.
void TestBackup::archiveHoldsTheDataAndNothingElse()
{
    test::TempDataRoot root;
    AppDatabase db;
    addClients(db, 0, 3);
    putFiles(root, kDataFiles);
    putFiles(root, kOtherFiles);
    // A link is never followed, also when it points at a file of the data.
    QVERIFY(QFile::link(root.filePath("private.txt"), root.filePath("documents/d1/link.txt")));
    // A link to a folder needs its own case: following it would bring Music/a.mp3 in under
    // kelmor/music.
    QVERIFY(QFile::link(root.filePath("Music"), root.filePath("kelmor/music")));
    // Makes sure the write-ahead log exists while the backup runs, so the exact name list below
    // also shows that it is not archived.
    QVERIFY(QFile::exists(root.databasePath() + "-wal"));

    BackupService service(db);
    const BackupResult result = test::await(service.createBackup());

    QCOMPARE(result.path, QDir(root.path()).filePath("backups/Kelmor_backup_2026-03-01_10-42.zip"));
    QCOMPARE(result.sizeBytes, QFileInfo(result.path).size());
    const QStringList names = test::zipNames(result.path);
    // The manifest and the database must come first, in this order. The remaining names are sorted
    // before comparing, so their order in the archive is left open.
    QCOMPARE(names.mid(0, 2), (QStringList{"manifest.json", "kelmor_v0_001.sqlite"}));
    QStringList files = names.mid(2);
    files.sort();
    // keys() of a QMap is already sorted, which matches the sorted list.
    QCOMPARE(files, kDataFiles.keys());

    // The manifest as the archive's readers expect it, byte for byte.
    QCOMPARE(test::unzipEntry(result.path, "manifest.json"),
             QByteArray("{\"app\":\"Kelmor\",\"type\":\"backup\",\"version\":\"v0.010\",\"created_at\":"
                        "\"2026-03-01T10:42:17.000\",\"database\":\"kelmor_v0_001.sqlite\"}"));
    for (auto it = kDataFiles.cbegin(); it != kDataFiles.cend(); ++it)
        QCOMPARE(test::unzipEntry(result.path, it.key()), it.value());

    QString error;
    // unzip -tq unpacks each entry in memory and compares it with its checksum, an independent
    // check on the archive writer.
    test::runProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), result.path}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error + " (unzip comes with scripts/install-deps.sh)"));
    const QString info = test::runProgram(QStringLiteral("zipinfo"), {result.path}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    int entries = 0;
    // In zipinfo's long listing an entry line begins with its file type, as in "-rw-r--r--"; the
    // header and the totals do not and are skipped. Folders and links are let through to the check
    // below so that they fail it.
    for (const QString &line : info.split(u'\n')) {
        if (!line.startsWith(u'-') && !line.startsWith(u'd') && !line.startsWith(u'l'))
            continue;
        ++entries;
        QVERIFY2(line.startsWith(QLatin1String("-rw-r--r--")), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String(" def")), qPrintable(line));
    }
    // Comparing the counts keeps the loop from passing merely because it recognised no lines.
    QCOMPARE(entries, names.size());

    // The database entry is a database that opens with the rows.
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.sqlite");
    // SQLite opens a file by path, so the entry is unpacked to a temporary one first.
    test::writeFile(copy, test::unzipEntry(result.path, "kelmor_v0_001.sqlite"));
    auto c = SqlConnection::open(copy);
    QCOMPARE(c->scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM clients").toInt(), 3);
    // Nothing of the backup's own work stays behind.
    QCOMPARE(QDir(root.filePath("backups")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Kelmor_backup_2026-02-01_09-00.zip", "Kelmor_backup_2026-03-01_10-42.zip"}));
}

// Checks that the archived database shows one moment: 50 transactions start while the backup is
// running, and none of their changes may appear in the copy, while all must reach the live
// database.
void TestBackup::writesDuringABackupLeaveAWholeSnapshot()
{
    test::TempDataRoot root;
    AppDatabase db;
    // The 20,000 rows and the 8 MiB file give the backup enough work for the writes to overlap it.
    addClients(db, 0, 20'000);
    test::writeFile(root.filePath("kelmor/big.bin"), QByteArray(8 << 20, 'b'));
    BackupService service(db);

    // The writes are queued behind the snapshot and run while the archive is written.
    QCoro::Task<BackupResult> backup = service.createBackup();
    // QCoro tasks start when they are created, so the transactions are under way before anything
    // is awaited; the vector keeps them until then.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 50; ++i) {
        // Each transaction changes one existing row, k0, k100 and so on up to k4900, and adds one
        // new row, so a leak would show in either count below.
        writes.push_back(db.transaction([i](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE clients SET comment = ? WHERE id = ?"),
                      {QStringLiteral("changed %1").arg(i), QStringLiteral("k%1").arg(i * 100)});
            c.execute(
                QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, 'New', 't', 't')"),
                {QStringLiteral("new-%1").arg(i)});
        }));
    }
    const BackupResult result = test::await(std::move(backup));
    // Waiting for the writes ensures that all 50 are committed before the live rows are counted.
    for (QCoro::Task<> &write : writes)
        test::await(std::move(write));

    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.sqlite");
    test::writeFile(copy, test::unzipEntry(result.path, "kelmor_v0_001.sqlite"));
    auto c = SqlConnection::open(copy);
    QCOMPARE(c->scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    // None of the new rows is in the copy, and the next check finds no changed comment either.
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM clients").toInt(), 20'000);
    QCOMPARE(c->scalar("SELECT COUNT(*) FROM clients WHERE comment LIKE 'changed%'").toInt(), 0);
    // 20,000 rows plus 50 new ones: the writes did happen, so their absence from the copy means
    // something.
    QCOMPARE(test::scalarOf(db, "SELECT COUNT(*) FROM clients").toInt(), 20'050);
}

// A second backup in the same minute aims at the same file name as the first, so a failure could
// damage an existing archive as well as leave remains.
void TestBackup::failedReadLeavesNoArchive()
{
    test::TempDataRoot root;
    AppDatabase db;
    addClients(db, 0, 1);
    // At 3 MiB the file is larger than the 1 MiB after which reads are made to fail, so the error
    // comes in the middle of it.
    test::writeFile(root.filePath("kelmor/photo.jpg"), QByteArray(3 << 20, 'p'));
    BackupService service(db);
    const BackupResult earlier = test::await(service.createBackup());
    const QByteArray earlierBytes = test::fileBytes(earlier.path);

    // A file read fails part way (the second piece of the photograph).
    FileFaults faults;
    faults.failReadsAfter(1 << 20);
    FileFaults::install(&faults);
    // The outcome is kept in a flag and checked after the fault is removed. It stays false when no
    // exception comes or when its message is a different one.
    bool failed = false;
    try {
        test::await(service.createBackup());
    } catch (const std::exception &error) {
        failed = QString::fromUtf8(error.what()).contains(QLatin1String("Cannot read"));
    }
    // The hook holds a pointer to the local `faults`, so it has to be cleared before that object
    // goes out of scope.
    FileFaults::install(nullptr);
    QVERIFY(failed);
    // The archive of the same minute is the earlier one, untouched; no part-written file
    // and no snapshot is left.
    QCOMPARE(test::fileBytes(earlier.path), earlierBytes);
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(root.filePath("backups")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(earlier.path).fileName()});
}

// Each row is a list of entries and the expected answer. The invalid rows mostly depart from a
// good backup in one respect, so a wrong answer points to the rule concerned.
void TestBackup::validation_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries"); // empty: a text file named .zip
    QTest::addColumn<bool>("valid");
    // Built once and shared by the rows, since making it means creating a whole database.
    const ArchiveEntry database{QStringLiteral("kelmor_v0_001.sqlite"), test::databaseBytes("m")};
    const auto withManifest = [&database](const QByteArray &manifest) {
        return QList<ArchiveEntry>{ArchiveEntry{QStringLiteral("manifest.json"), manifest}, database};
    };
    QTest::newRow("a backup") << QList<ArchiveEntry>{test::manifestEntry(), database} << true;
    // An unknown version is still valid, and so is a missing one in the next row: the version does
    // not decide validity.
    QTest::newRow("another version") << QList<ArchiveEntry>{test::manifestEntry("backup", "v9.999"), database} << true;
    QTest::newRow("no version") << withManifest(R"({"app":"Kelmor","type":"backup","database":"kelmor_v0_001.sqlite"})")
                                << true;
    QTest::newRow("a text file named .zip") << QList<ArchiveEntry>{} << false;
    QTest::newRow("no database") << QList<ArchiveEntry>{test::manifestEntry()} << false;
    // The file name alone is not enough; the database must lie at the top level of the archive.
    QTest::newRow("database only in a folder")
        << QList<ArchiveEntry>{test::manifestEntry(), {QStringLiteral("data/kelmor_v0_001.sqlite"), database.bytes}}
        << false;
    QTest::newRow("no manifest") << QList<ArchiveEntry>{database} << false;
    QTest::newRow("type x") << QList<ArchiveEntry>{test::manifestEntry("x"), database} << false;
    QTest::newRow("another app")
        << withManifest(R"({"app":"Other","type":"backup","version":"v0.010","database":"kelmor_v0_001.sqlite"})")
        << false;
    QTest::newRow("another database")
        << withManifest(R"({"app":"Kelmor","type":"backup","version":"v0.010","database":"other.sqlite"})") << false;
    QTest::newRow("manifest is an array") << withManifest("[\"app\",\"Kelmor\"]") << false;
    QTest::newRow("manifest is no JSON") << withManifest("app=Kelmor") << false;
    // The byte 0xFF cannot occur in UTF-8. The fields that matter are all correct here, so the
    // encoding is the reason for refusal.
    QTest::newRow("manifest is no UTF-8")
        << withManifest("{\"app\":\"Kelmor\",\"type\":\"backup\",\"database\":\"kelmor_v0_001.sqlite\",\"x\":\"\xff\"}")
        << false;
    QList<ArchiveEntry> badChecksum{test::manifestEntry(), database};
    // The manifest's content stays correct and just the recorded checksum is wrong, so the reader
    // has to verify the checksum to refuse it.
    badChecksum[0].declaredCrc = 1234;
    QTest::newRow("manifest fails its checksum") << badChecksum << false;
}

void TestBackup::validation()
{
    QFETCH(QList<ArchiveEntry>, entries);
    QFETCH(bool, valid);
    test::TempDataRoot root;
    AppDatabase db;
    const QString path = root.filePath("x.zip");
    if (entries.isEmpty())
        test::writeFile(path, "This is no archive.\n");
    else
        test::writeTestArchive(path, entries);
    // The temporary service lives until the end of the full expression, and await finishes within
    // it, so the task does not outlive its service.
    QCOMPARE(test::await(BackupService(db).validateBackup(path)), valid);
    // A missing file must give false, not an exception; this is repeated for each row.
    QCOMPARE(test::await(BackupService(db).validateBackup(root.filePath("missing.zip"))), false);
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
