/*
 * These tests put backup archives back over a live data root and check the files, the database,
 * the session and the document numbers afterwards. Most use a Fixture, whose database,
 * repositories and providers share one temporary root; the tests about several runs or
 * organisations use whole devices against a test server. Archives come from the backup service or
 * are built entry by entry, with the manifest first and the database second, so entries[1] is the
 * database to replace. A client row with the id 'k-marker' tells which data is open. A restore
 * closes the database, and the next request opens what it finds in its place.
 */
#include "backup_test_support.h"

#include "app/app_repositories.h"
#include "app/main_window.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/document_numbers.h"
#include "core/routing/router.h"
#include "core/settings/setting_keys.h"
#include "core/storage/file_faults.h"
#include "core/theme/theme_controller.h"
#include "features/data_maintenance/application/backup_archive.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/await_task.h"
#include "support/company_devices.h"
#include "support/older_schema.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelmor;
using test::ArchiveEntry;

namespace {

// The database's name inside an archive; here it is given to a folder entry to build a backup
// without a usable database.
const QString kDatabase = QStringLiteral("kelmor_v0_001.sqlite");
// Serves both as the account that signs in and as the device's recorded owner, which a restore
// compares with the owner in the backup.
const QString kOwner = QStringLiteral("eng@example.ru");
const QString kPassword = QStringLiteral("password-1");

// The order of the members matters: each is built on the one before and destroyed ahead of it, so
// the providers go first and the data root last.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories{db};
    Providers providers{repositories};

    // Replaced in the constructor, before a test can read any provider, so tokens stay in memory.
    Fixture() { providers.sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>()); }

    RestoreService &service() { return providers.dataMaintenance.restoreServiceProvider.read(); }
    // The archive lies inside the data root, so the folder snapshots in refused() include it.
    QString archive(const QString &name = QStringLiteral("in.zip")) const
    {
        return QDir(root.path()).filePath(QStringLiteral("excel/") + name);
    }
    // Waits until the statement has run, so files a test writes next come after it. The first
    // request also opens the database, which makes its file.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // The name tells whose data is open: 'restored' comes from a built archive, 'current' or
    // 'changed' from the device.
    QString marker() { return test::scalarOf(db, "SELECT name FROM clients WHERE id = 'k-marker'").toString(); }
    // An empty optional means the setting is not stored, which is how the tests see that a
    // session's settings were removed.
    std::optional<QString> setting(const char *key)
    {
        return test::await(providers.sync.syncConfigStoreProvider.read().readSetting(QString::fromLatin1(key)));
    }
};

// What a failed restore says: the text of its error, and whether it was a format error.
struct Failure {
    // Stays empty when the restore succeeds, so a test that expects a certain text also notices a
    // missing failure.
    QString message;
    bool formatError = false;
};

// The format error is caught first, because a handler for std::exception takes the types derived
// from it as well.
Failure restoreFailure(RestoreService &service, const QString &path)
{
    try {
        test::await(service.restore(path));
    } catch (const BackupFormatError &error) {
        return {QString::fromUtf8(error.what()), true};
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what()), false};
    }
    return {};
}

// Takes over the task and awaits it in its own coroutine. The flag is set only after a sync that
// did not throw, and it has to outlive this coroutine, so the caller must await the returned task
// before the flag goes out of scope.
QCoro::Task<> noteWhenDone(QCoro::Task<SyncSummary> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The settings screen's "Создать резервную копию": the archive's path.
QString backUp(test::CompanyDevice &device)
{
    // The data root in AppPaths holds for the whole process, so a device is selected before its
    // services are used. restore() and numberOn() do the same.
    device.use();
    return test::await(device.app.providers.dataMaintenance.backupServiceProvider.read().createBackup()).path;
}

// The settings screen's "Восстановить из резервной копии".
void restore(test::CompanyDevice &device, const QString &archive)
{
    device.use();
    test::await(device.app.providers.dataMaintenance.restoreServiceProvider.read().restore(archive));
}

QString numberOn(test::CompanyDevice &device, const QString &documentId)
{
    device.use();
    return test::await(device.app.db.run([documentId](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT document_number FROM documents WHERE id = ?"), {documentId}).toString();
    }));
}

// Gives 0 for a number that cannot be parsed. The first number a device gives has the counter 1,
// so 0 fails the tests' comparisons.
qint64 counterOf(const QString &number)
{
    const std::optional<DocumentNumberParts> parts = parseDocumentNumber(number);
    return parts ? parts->counter : 0;
}

// The documents the server holds for the company of the session `token`: each one's
// number by its id.
QHash<QString, QString> serverDocumentNumbers(const QString &baseUrl, const QString &token)
{
    const SyncApiClient client(baseUrl, token);
    QHash<QString, QString> numbers;
    // Reads page after page from cursor 0 until the server says there is no more. A later change
    // of the same document overwrites the earlier one, so the result holds its latest number.
    for (qint64 cursor = 0;;) {
        const PullResponse page = test::await(client.pull(cursor));
        for (const PullChange &change : page.changes) {
            if (change.table != QLatin1String("documents"))
                continue;
            // A number that is absent or not a string is stored as an empty text, so the
            // document's id is still listed.
            const auto number = change.data.find("document_number");
            numbers.insert(QString::fromStdString(change.data["id"].get<std::string>()),
                           number != change.data.end() && number->is_string()
                               ? QString::fromStdString(number->get<std::string>())
                               : QString());
        }
        cursor = page.nextCursor;
        if (!page.hasMore)
            return numbers;
    }
}

} // namespace

// Qt Test calls each slot ending in _data to fill the table for the slot of the same name, which
// then runs once per row with a new Fixture. The one state shared between the tests is the
// temporary folder.
class TestRestore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs after every test, also one that stopped at a failed check, so injected file faults do
    // not reach the next test.
    void cleanup() { FileFaults::install(nullptr); }
    void restorePutsTheBackupBack();
    void restoreWithoutADatabaseMakesNoCopy();
    void onlyTheDataIsTaken();
    void refused_data();
    void refused();
    void linkInTheDataRootIsNotWrittenThrough();
    void failedPlacementKeepsTheDatabase();
    void anotherOwnerSignsTheDeviceOut_data();
    void anotherOwnerSignsTheDeviceOut();
    void restoreWaitsForTheRunningSync();
    void windowReadsTheRestoredData();
    void countersOutliveTheRestore_data();
    void countersOutliveTheRestore();
    void numbersGivenBeforeTheRestoreAreNotGivenAgain();
    void signedOutDeviceStaysSignedOut();
    void restoredWorkOfAnotherOrganisationWaitsForIt();

private:
    // Nothing but the test's data roots in the temporary folder: no restore folder left,
    // nothing written outside.
    void checkTemporaryFolderHolds(const QStringList &names);

    // Lives as long as the test object, so it outlasts every data root made inside it.
    QTemporaryDir m_temporary;
};

void TestRestore::initTestCase()
{
    // A temporary folder of the test's own, so that what a restore leaves there is seen.
    qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    // Stops here if Qt does not take the folder from TMPDIR, as the later checks would then look
    // in the wrong place. The path is made canonical because a temporary folder can be reached
    // through a link.
    QCOMPARE(QDir::tempPath(), QDir(m_temporary.path()).canonicalPath());
}

void TestRestore::checkTemporaryFolderHolds(const QStringList &names)
{
    // A failed comparison in a helper is recorded as a failure but returns only from the helper;
    // the calling test goes on.
    QCOMPARE(QDir(m_temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), names);
}

// Covers what can happen to a file: p1 was changed and gets its old content back, p2 was added
// after the backup and stays, and the signature is the same on both sides.
void TestRestore::restorePutsTheBackupBack()
{
    Fixture f;
    f.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-marker', 'backed up', 't', 't')");
    test::writeFile(f.root.filePath("kelmor/documents/d1/photos/p1.jpg"), "photo as backed up");
    test::writeFile(f.root.filePath("documents/d1/signatures/s1.png"), "signature");
    const BackupResult backup = test::await(f.repositories.backup().createBackup());

    // Changes after the backup: a row, a replaced photograph, a new one.
    f.exec("UPDATE clients SET name = 'changed' WHERE id = 'k-marker'");
    test::writeFile(f.root.filePath("kelmor/documents/d1/photos/p1.jpg"), "photo changed");
    test::writeFile(f.root.filePath("kelmor/documents/d1/photos/p2.jpg"), "photo added later");
    // service() gives the same object each time, so the spy watches the service that restores. It
    // has to be in place first, since the signal comes during the restore.
    QSignalSpy replaced(&f.service(), &RestoreService::dataReplaced);

    test::await(f.service().restore(backup.path));

    QCOMPARE(replaced.count(), 1);
    QVERIFY(!f.db.isOpen());
    // Side files of the replaced database must go, because SQLite would take a leftover log or
    // journal as belonging to the restored file.
    for (const char *side : {"-wal", "-shm", "-journal"})
        QVERIFY2(!QFile::exists(f.root.databasePath() + side), side);
    // The copy holds the data as it was just before the restore, with the change made after the
    // backup.
    QCOMPARE(test::databaseMarker(f.root.databasePath() + ".before_restore"), QStringLiteral("changed"));
    QCOMPARE(test::fileBytes(f.root.filePath("kelmor/documents/d1/photos/p1.jpg")), QByteArray("photo as backed up"));
    // A restore puts files back but deletes none that the backup does not have.
    QCOMPARE(test::fileBytes(f.root.filePath("kelmor/documents/d1/photos/p2.jpg")), QByteArray("photo added later"));
    QCOMPARE(test::fileBytes(f.root.filePath("documents/d1/signatures/s1.png")), QByteArray("signature"));
    checkTemporaryFolderHolds({QFileInfo(f.root.path()).fileName()});

    // The next request opens the restored database.
    QCOMPARE(f.marker(), QStringLiteral("backed up"));
    QCOMPARE(test::scalarOf(f.db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
}

// A new device can restore too: there is nothing to keep, so no copy may appear.
void TestRestore::restoreWithoutADatabaseMakesNoCopy()
{
    Fixture f;
    test::writeTestArchive(f.archive(), test::backupEntries("restored", {{"documents/a.txt", "a"}}));
    // Building the fixture does not make a database file. A request ahead of the restore would,
    // and the test would then cover another case.
    QVERIFY(!QFile::exists(f.root.databasePath()));

    test::await(f.service().restore(f.archive()));

    QVERIFY(!QFile::exists(f.root.databasePath() + ".before_restore"));
    QCOMPARE(test::fileBytes(f.root.filePath("documents/a.txt")), QByteArray("a"));
    QCOMPARE(f.marker(), QStringLiteral("restored"));
}

// Entries that are not the application's data are passed over without making the restore fail,
// unlike the entries in refused_data().
void TestRestore::onlyTheDataIsTaken()
{
    Fixture f;
    // This file shares its name with the archive's own manifest at the top. The one in the data
    // folder has to be placed, the one at the top must not be.
    QList<ArchiveEntry> entries = test::backupEntries("restored", {{"feedback/manifest.json", "{}"}});
    entries.append({QStringLiteral("private.txt"), "not ours"});
    entries.append({QStringLiteral("Music/a.mp3"), "not ours"});
    entries.append({QStringLiteral("cache/c.bin"), "not ours"});
    entries.append({QStringLiteral("backups/old.zip"), "not taken"});
    entries.append({QStringLiteral("kelmor_v0_001.sqlite-wal"), "a stale log"});
    // An entry for a folder itself, as 040755 is a directory in the Unix file mode; it must not be
    // taken for a file.
    entries.append({QStringLiteral("kelmor/"), {}, 040755});
    test::writeTestArchive(f.archive(), entries);

    test::await(f.service().restore(f.archive()));

    QCOMPARE(test::fileBytes(f.root.filePath("feedback/manifest.json")), QByteArray("{}"));
    // Checked before marker() opens the database, since an open database can have a -wal file of
    // its own.
    for (const char *name : {"private.txt", "Music", "cache", "backups", "kelmor_v0_001.sqlite-wal", "manifest.json"})
        QVERIFY2(!QFileInfo::exists(f.root.filePath(name)), name);
    QCOMPARE(f.marker(), QStringLiteral("restored"));
}

// Each row is an archive that must be turned down before anything in the data root changes. All
// but one are format errors; the lack of disk space is not, because it says nothing about the
// archive.
void TestRestore::refused_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries"); // empty: a text file named .zip
    QTest::addColumn<bool>("zip64");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("formatError");

    const QString invalid = QString::fromLatin1(kInvalidBackupMessage);
    // The archive would replace documents/ok.txt, which refused() fills with "current", so writing
    // the good entries before finding the bad one would be noticed.
    const QList<ArchiveEntry> backup = test::backupEntries("restored", {{"documents/ok.txt", "fine"}});
    // Appends the bad entry to a copy of a valid backup, so it comes last and is the only reason
    // to refuse.
    const auto plus = [&backup](const ArchiveEntry &entry) { return QList<ArchiveEntry>(backup) << entry; };
    // A path in the tests' temporary folder, where checkTemporaryFolderHolds() would see the file
    // if it were ever written.
    const QString outside = QDir(QDir::tempPath()).filePath("outside-evil.txt");

    QTest::newRow("no archive") << QList<ArchiveEntry>{} << false << invalid << true;
    QTest::newRow("climbs out") << plus({"../outside-evil.txt", "x"}) << false << invalid << true;
    // Starts in a permitted folder: the first ".." only cancels "documents", the second leaves the
    // root. Looking at the first part of the name is not enough.
    QTest::newRow("climbs out of a data folder")
        << plus({"documents/../../outside-evil.txt", "x"}) << false << invalid << true;
    QTest::newRow("absolute") << plus({outside, "x"}) << false << invalid << true;
    QTest::newRow("drive and backslash") << plus({"C:\\outside-evil.txt", "x"}) << false << invalid << true;
    // Without a slash this is still not a relative path on Windows: it names a file in the current
    // folder of drive C.
    QTest::newRow("drive") << plus({"C:outside-evil.txt", "x"}) << false << invalid << true;
    // Backslashes separate folders on Windows but are ordinary characters in a name on Linux, so
    // the entry has to be refused on either.
    QTest::newRow("backslashes") << plus({"documents\\..\\..\\outside-evil.txt", "x"}) << false << invalid << true;
    // The mode 0120777 marks a symbolic link, whose content is its target.
    QTest::newRow("link") << plus({"documents/link", outside.toUtf8(), 0120777}) << false << invalid << true;
    // The mode 0010644 is that of a named pipe; only regular files and folders can be data.
    QTest::newRow("device") << plus({"documents/fifo", {}, 0010644}) << false << invalid << true;
    // "documents/new" would have to be a file and a folder at once. Each entry is fine by itself,
    // so only a comparison between entries finds this.
    QTest::newRow("a file where another entry's folder goes")
        << (QList<ArchiveEntry>(backup) << ArchiveEntry{"documents/new", "x"} << ArchiveEntry{"documents/new/in.txt", "y"})
        << false << invalid << true;
    // Declares 1,000 bytes but unpacks to 1,048,576, so the declared size cannot be relied on when
    // reading.
    ArchiveEntry grows{"documents/grows.bin", QByteArray(1 << 20, 'z'), 0100644, 1000};
    grows.declaredCrc = 0; // of the first 1000 bytes or not: it is refused for its size
    QTest::newRow("unpacks past its declared size") << plus(grows) << false << invalid << true;
    // The opposite case: 5,000 bytes declared, 1,000 present.
    ArchiveEntry shrinks{"documents/shrinks.bin", QByteArray(1000, 'z'), 0100644, 5000};
    QTest::newRow("unpacks short of its declared size") << plus(shrinks) << false << invalid << true;
    ArchiveEntry damaged{"documents/damaged.txt", "abc"};
    damaged.declaredCrc = 42;
    QTest::newRow("wrong checksum") << plus(damaged) << false << invalid << true;
    // 2^50 bytes do not fit the 32-bit size fields of a plain zip, hence zip64 in this row. The
    // shift is done in quint64 because it would overflow an int.
    ArchiveEntry huge{"documents/huge.bin", "x", 0100644, quint64(1) << 50};
    QTest::newRow("declares more than the disk holds")
        << plus(huge) << true << QStringLiteral("Not enough space") << false;

    QList<ArchiveEntry> newer = backup;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("newer.sqlite");
        test::writeFile(path, newer[1].bytes);
        // 31 has to stay above the schema version this build knows, or the row no longer stands
        // for a newer database. The connection is not kept, so the bytes are read after the change
        // is complete.
        SqlConnection::open(path)->exec("PRAGMA user_version = 31");
        newer[1].bytes = test::fileBytes(path);
    }
    QTest::newRow("database of a newer schema") << newer << false << invalid << true;
    QList<ArchiveEntry> broken = backup;
    // Overwrites bytes 8,192 to 16,383 and keeps the length. SQLite's header at the start stays
    // whole, so the damage shows only when the content is checked.
    broken[1].bytes.replace(8192, 8192, QByteArray(8192, '\xab'));
    QTest::newRow("damaged database") << broken << false << invalid << true;
    QList<ArchiveEntry> empty = backup;
    // SQLite opens a file of zero bytes as a new, empty database, so this one has to be refused
    // explicitly or the restore would wipe the data.
    empty[1].bytes.clear();
    QTest::newRow("empty database file") << empty << false << invalid << true;
    // The name is right but the entry is a directory, so the message says that the database is
    // missing, not that the archive is invalid.
    QList<ArchiveEntry> folder{test::manifestEntry(), {kDatabase, {}, 040755}, {"documents/ok.txt", "fine"}};
    QTest::newRow("database is a folder")
        << folder << false << QString::fromLatin1(kBackupDatabaseMissingMessage) << true;
}

// Whatever the reason for refusing, the data root, the temporary folder and the open data must be
// just as before, and no signal may tell the application to read again.
void TestRestore::refused()
{
    QFETCH(QList<ArchiveEntry>, entries);
    QFETCH(bool, zip64);
    QFETCH(QString, message);
    QFETCH(bool, formatError);
    Fixture f;
    f.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-marker', 'current', 't', 't')");
    test::writeFile(f.root.filePath("documents/ok.txt"), "current");
    if (entries.isEmpty())
        test::writeFile(f.archive(), "This is no archive.\n");
    else
        test::writeTestArchive(f.archive(), entries, zip64);
    // Taken after the archive and the current data are written, so any difference later comes from
    // the restore.
    const QMap<QString, QByteArray> before = test::folderContents(f.root.path());
    QSignalSpy replaced(&f.service(), &RestoreService::dataReplaced);

    const Failure failure = restoreFailure(f.service(), f.archive());

    // Only the start is compared, because a message may go on with details.
    QVERIFY2(failure.message.startsWith(message), qPrintable(failure.message));
    QCOMPARE(failure.formatError, formatError);
    QCOMPARE(replaced.count(), 0);
    // Compares names and contents of the whole root before marker() uses the database again.
    QCOMPARE(test::folderContents(f.root.path()), before);
    checkTemporaryFolderHolds({QFileInfo(f.root.path()).fileName()});
    QCOMPARE(f.marker(), QStringLiteral("current"));
}

// A data folder that is itself a link would carry the restored files out of the data root, so the
// restore has to fail instead of writing through it.
void TestRestore::linkInTheDataRootIsNotWrittenThrough()
{
    Fixture f;
    // Made next to the data root; QTemporaryDir replaces the X's with random characters and
    // removes the folder at the end.
    QTemporaryDir elsewhere(QDir(f.root.path()).filePath("../elsewhere-XXXXXX"));
    QVERIFY(QFile::link(elsewhere.path(), f.root.filePath("documents")));
    test::writeTestArchive(f.archive(), test::backupEntries("restored", {{"documents/x.txt", "x"}}));

    const Failure failure = restoreFailure(f.service(), f.archive());

    QVERIFY2(failure.message.contains("it is a link"), qPrintable(failure.message));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // The database was not placed either, so the refusal leaves no half-restored data.
    QVERIFY(!QFile::exists(f.root.databasePath()));
}

// A failure in the middle of placing files must leave the old database in use, though files
// already placed stay.
void TestRestore::failedPlacementKeepsTheDatabase()
{
    Fixture f;
    f.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('k-marker', 'current', 't', 't')");
    test::writeTestArchive(f.archive(), test::backupEntries("restored", {{"documents/a.bin", QByteArray(4096, 'a')},
                                                                        {"documents/b.bin", QByteArray(4096, 'b')}}));
    QSignalSpy replaced(&f.service(), &RestoreService::dataReplaced);
    // The second file cannot take its place, as one held open by another program.
    FileFaults faults;
    // One replacement goes through and the next fails: a.bin is placed, b.bin is not.
    faults.failReplacementsAfter(1);
    FileFaults::install(&faults);

    const Failure failure = restoreFailure(f.service(), f.archive());
    // Taken out before the checks, as a failed check leaves the function while the faults object
    // is a local.
    FileFaults::install(nullptr);

    QVERIFY2(failure.message.contains("Cannot replace") && failure.message.contains("b.bin"),
             qPrintable(failure.message));
    // The database was closed: whatever shows data reads it again, and finds it as it was.
    QCOMPARE(replaced.count(), 1);
    QCOMPARE(test::fileBytes(f.root.filePath("documents/a.bin")), QByteArray(4096, 'a'));
    QVERIFY(!QFile::exists(f.root.filePath("documents/b.bin")));
    checkTemporaryFolderHolds({QFileInfo(f.root.path()).fileName()});
    QCOMPARE(f.marker(), QStringLiteral("current"));
}

// The session survives only if the restored data has the same recorded owner as the data before;
// an owner that is missing or cannot be read counts as different.
void TestRestore::anotherOwnerSignsTheDeviceOut_data()
{
    QTest::addColumn<QString>("restoredOwner");
    QTest::addColumn<bool>("readable"); // whether the database before can be read
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("the same account") << kOwner << true << true;
    QTest::newRow("another account") << QStringLiteral("other@example.ru") << true << false;
    QTest::newRow("no account") << QString() << true << false;
    QTest::newRow("the data before cannot be read") << kOwner << false << false;
}

void TestRestore::anotherOwnerSignsTheDeviceOut()
{
    QFETCH(QString, restoredOwner);
    QFETCH(bool, readable);
    QFETCH(bool, signedIn);
    Fixture f;
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    test::await(store.setAccessToken(QStringLiteral("token-of-this-device")));
    test::await(store.setOrgId(QStringLiteral("org-1")));
    test::await(store.writeSetting(QString::fromLatin1(setting_keys::kDeviceOwnerAccount), kOwner));
    if (!readable) {
        // Closed before its file is overwritten, so no open connection still works on the old
        // content. The 8,192 filler bytes are not a database, so the owner cannot be read from
        // them.
        test::await(f.db.close());
        test::writeFile(f.root.databasePath(), QByteArray(8192, '\xab'));
    }
    QList<ArchiveEntry> entries = test::backupEntries("restored");
    // An empty owner in the table becomes no owner setting at all. The backup also brings an
    // organisation of its own, which must not be left behind on a device that is signed out.
    entries[1].bytes =
        test::databaseBytes("restored", restoredOwner.isEmpty() ? std::nullopt : std::optional<QString>(restoredOwner),
                            {{QString::fromLatin1(setting_keys::kSyncOrgId), QStringLiteral("org-of-the-backup")}});
    test::writeTestArchive(f.archive(), entries);

    test::await(f.service().restore(f.archive()));

    QCOMPARE(test::await(store.accessToken()).has_value(), signedIn);
    QCOMPARE(f.setting(setting_keys::kSyncOrgId).has_value(), signedIn);
    // The gate has to answer false, not an empty optional: it must know that there is no session.
    if (!signedIn)
        QCOMPARE(f.providers.sync.syncSessionGateProvider.read().hasSession(), std::optional<bool>(false));
    QCOMPARE(f.marker(), QStringLiteral("restored"));
}

// A restore started during a sync run must let the run finish before it replaces the data, or the
// run would go on against another database.
void TestRestore::restoreWaitsForTheRunningSync()
{
    Fixture f;
    test::TestSyncServer server;
    server.createCompanyAccount(kOwner, kPassword, QStringLiteral("Acme"));
    SyncService &sync = f.providers.sync.syncServiceProvider.read();
    test::await(sync.signIn(server.baseUrl(), QStringLiteral("test-host"), kOwner, kPassword));
    const BackupResult backup = test::await(f.repositories.backup().createBackup());
    devserver::ScriptedReply slow;
    // The delay holds back the reply to the pull, so the sync is still running when the restore
    // starts.
    slow.delay = std::chrono::milliseconds(300);
    server.script("POST", QStringLiteral("/sync/pull"), slow);
    // Forgets the requests made so far; one of the sign-in's could otherwise end the wait below
    // too early.
    server.clearRequests();

    bool syncDone = false;
    QCoro::Task<> running = noteWhenDone(sync.syncNow(), &syncDone);
    // Goes on once the pull has reached the server; the 20 seconds are only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(QStringLiteral("/sync/pull")).isEmpty(), 20'000);
    bool syncDoneWhenReplaced = false;
    // Notes the state at the moment of the signal. After the restore has returned it would be too
    // late to tell which came first.
    connect(&f.service(), &RestoreService::dataReplaced, this, [&] { syncDoneWhenReplaced = syncDone; });

    test::await(f.service().restore(backup.path));
    // Awaited before the function ends, because the coroutine writes to the local syncDone.
    test::await(std::move(running));

    QVERIFY(syncDoneWhenReplaced);
    // The same account's data: the session stays.
    QVERIFY(test::await(f.providers.sync.syncConfigStoreProvider.read().accessToken()).has_value());
}

// An open window must drop what it shows and start again from the restored data: route, theme and
// start-up check.
void TestRestore::windowReadsTheRestoredData()
{
    Fixture f;
    MainWindow window(f.providers);
    // Moves away from the start page first, so that going back to it is a change the router
    // reports.
    window.routes().go(QStringLiteral("/settings/error-log"));
    QList<ArchiveEntry> entries = test::backupEntries("restored");
    entries[1].bytes = test::databaseBytes("restored", std::nullopt,
                                           {{QString::fromLatin1(setting_keys::kThemeMode), QStringLiteral("dark")}});
    test::writeTestArchive(f.archive(), entries);
    // Created after the navigation above, so the first location it records comes from the restore.
    QSignalSpy locations(&window.routes(), &Router::locationChanged);

    test::await(f.service().restore(f.archive()));

    QVERIFY(!locations.isEmpty());
    QCOMPARE(locations.first().first().toString(), QStringLiteral("/"));
    // The theme is read again some time after the restore returns, so the check polls instead of
    // comparing at once.
    QTRY_COMPARE_WITH_TIMEOUT(f.providers.core.themeModeProvider.read().mode(), ThemeMode::Dark, 20'000);
    // The start-up check runs on the restored data and leads on (no session here).
    QTRY_COMPARE_WITH_TIMEOUT(window.routes().currentLocation(), QStringLiteral("/auth/welcome"), 20'000);
}

void TestRestore::countersOutliveTheRestore_data()
{
    QTest::addColumn<int>("version"); // of the backup's database; 0: this build's
    QTest::newRow("a backup of this version") << 0;
    QTest::newRow("a backup of the first version") << 1;
}

// The numbers the device gave after the backup, typed in or taken, are never given again,
// in whatever year and type they were; the backup's own database is upgraded first.
void TestRestore::countersOutliveTheRestore()
{
    QFETCH(int, version);
    Fixture f;
    DocumentCreationService &creation = f.repositories.documentCreation();
    // Neither this document nor the next is in the backup, so after the restore their numbers can
    // be known only from the data being replaced.
    test::await(creation.create(DocumentType::WorkOrder));
    const QString typedIn = test::await(creation.create(DocumentType::WorkOrder));
    const int year = QDate::currentDate().year();
    // A typed-in number leaves the counter table alone. 9 lies past what two creations can reach,
    // so the expected 10 (9 + 1) shows that the numbers on the documents are taken into account
    // too.
    f.exec("UPDATE documents SET document_number = ? WHERE id = ?",
           {formatDocumentNumber({QStringLiteral("work_order"), year, 9}), typedIn});
    // A counter with no document behind it, of another type and year: it has to be carried over by
    // itself.
    f.exec("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
           "VALUES ('defect_report', 2020, 4, 't')");
    QList<ArchiveEntry> entries = test::backupEntries("restored");
    // Replaces the backup's database with one of an old schema, which has to be upgraded before
    // counters can be carried into it.
    if (version > 0) {
        QTemporaryDir dir;
        test::writeOlderDatabase(dir.filePath("older.sqlite"), version);
        entries[1].bytes = test::fileBytes(dir.filePath("older.sqlite"));
    }
    test::writeTestArchive(f.archive(), entries);

    test::await(f.service().restore(f.archive()));

    // The service was obtained before the restore and still works: it goes through the same
    // AppDatabase object, which opens the restored file.
    const QString made = test::await(creation.create(DocumentType::WorkOrder));
    QCOMPARE(test::scalarOf(f.db, QStringLiteral("SELECT document_number FROM documents WHERE id = '%1'").arg(made))
                 .toString(),
             formatDocumentNumber({QStringLiteral("work_order"), year, 10}));
    QCOMPARE(test::scalarOf(f.db, "SELECT last_number FROM document_counters WHERE document_type = 'defect_report' "
                                  "AND year = 2020")
                 .toLongLong(),
             4);
}

// Work order 1, a run, the backup, work order 2, a run, the restore: the next work order is
// the third, here and on the server, and the second comes back with the next run.
void TestRestore::numbersGivenBeforeTheRestoreAreNotGivenAgain()
{
    // The second document exists on the server but not in the backup, so the device forgets it in
    // the restore and must still not give its number again.
    test::CompanyOnServer company;
    test::CompanyDevice &device = company.admin;
    device.signIn(company.server.baseUrl(), test::kCompanyAdmin);
    device.getReady();
    const QString first = device.newDocument();
    device.sync();
    const QString backup = backUp(device);
    const QString second = device.newDocument();
    const QString secondNumber = numberOn(device, second);
    // Sends the second document, which from here on survives the restore on the server.
    device.sync();
    QCOMPARE(counterOf(numberOn(device, first)), 1);
    QCOMPARE(counterOf(secondNumber), 2);

    restore(device, backup);
    const QString third = device.newDocument();
    const QString thirdNumber = numberOn(device, third);
    device.sync();

    // A gap is allowed, a repeated number is not, so anything from 3 on will do.
    QVERIFY2(counterOf(thirdNumber) >= 3, qPrintable(thirdNumber));
    const QHash<QString, QString> onServer = serverDocumentNumbers(company.server.baseUrl(), company.adminToken);
    QCOMPARE(onServer.value(second), secondNumber);
    QCOMPARE(onServer.value(third), thirdNumber);
    // A set drops repeated values, so equal sizes mean that no two documents on the server share a
    // number.
    const QList<QString> numbers = onServer.values();
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), numbers.size());
    // The restored data's pull goes on from where the backup's stood.
    QCOMPARE(numberOn(device, second), secondNumber);
}

// Signed out after the backup, whose data were signed in: the restored settings bring back
// no session, not even the token the sign-out could not delete from the credential store.
void TestRestore::signedOutDeviceStaysSignedOut()
{
    Fixture f;
    // The cast holds because the Fixture's constructor put an InMemoryCredentialStore in place.
    auto &credentials = static_cast<InMemoryCredentialStore &>(f.providers.sync.credentialStoreProvider.read());
    // Written straight into the credential store, to stand for a token that outlived its session.
    credentials.set(QString::fromLatin1(setting_keys::kAccessToken), QStringLiteral("token-of-the-ended-session"));
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    test::await(store.writeSetting(QString::fromLatin1(setting_keys::kDeviceOwnerAccount), kOwner));
    test::await(store.setBaseUrl(QStringLiteral("http://127.0.0.1:1")));
    test::await(store.writeFlag(QString::fromLatin1(setting_keys::kSyncStoredTokenRevoked)));
    SyncService &sync = f.providers.sync.syncServiceProvider.read();
    // The flag set above outweighs the token that is still stored; the restore must not undo this.
    QVERIFY(!test::await(sync.isSignedIn()));
    QList<ArchiveEntry> entries = test::backupEntries("restored");
    using namespace setting_keys;
    // The owner is the same as on the device, so a change of owner cannot be what keeps it signed
    // out. The settings are those of a full session.
    entries[1].bytes = test::databaseBytes("restored", kOwner,
                                           {{kSyncBaseUrl, QStringLiteral("http://127.0.0.1:1")},
                                            {kSyncOrgId, QStringLiteral("org-1")},
                                            {kSyncUserId, QStringLiteral("user-1")},
                                            {kSyncAccountEmail, kOwner},
                                            {kSyncCursor, QStringLiteral("42")},
                                            {kSyncCompanyRowId, QStringLiteral("company-1")}});
    test::writeTestArchive(f.archive(), entries);

    test::await(f.service().restore(f.archive()));

    QVERIFY(!test::await(sync.isSignedIn()));
    // Each of these came with the backup and has to be gone, as together with the leftover token
    // they would look like a session.
    for (const char *key : {kSyncOrgId, kSyncUserId, kSyncAccountEmail, kSyncCursor, kSyncCompanyRowId})
        QVERIFY2(!f.setting(key), key);
    QCOMPARE(f.marker(), QStringLiteral("restored"));
}

// A backup made while working for "Лютик", restored while signed in to "Ромашка": the
// device goes on for Ромашка, whose rows get nothing of Лютик's; Лютик's work waits,
// counted, and goes to Лютик once the device works for it again.
void TestRestore::restoredWorkOfAnotherOrganisationWaitsForIt()
{
    test::TestSyncServer server;
    const QString adminToken = server.createCompanyAccount(test::kCompanyAdmin, test::kDevicePassword,
                                                           QStringLiteral("Ромашка"), test::kCompanyInn);
    // Read while the account has only its first company, so first() is certain to be this one.
    const QString romashka =
        test::await(SyncApiClient(server.baseUrl(), adminToken).accountInfo()).companies.first().orgId;
    const QString lyutik = server.createCompanyFor(adminToken, QStringLiteral("Лютик"));
    // A session of the administrator's account with `org`, which the next sign-in takes.
    const auto select = [&server, &adminToken](const QString &org) {
        // Has two effects: it returns a token for the company, kept for reading its rows later,
        // and it decides which company the next sign-in works for.
        return test::await(SyncApiClient(server.baseUrl(), adminToken).selectCompany(org)).accessToken;
    };
    const QString lyutikToken = select(lyutik);
    test::CompanyDevice device(server.baseUrl());
    device.signIn(server.baseUrl(), test::kCompanyAdmin);
    device.getReady();
    device.sync();
    const QString work = device.newDocument(); // Лютик's, not sent yet
    // Made before any sync could send the new document, so the backup holds the only copy that
    // outlives the switch to the other company.
    const QString backup = backUp(device);
    device.signOut();
    const QString romashkaToken = select(romashka);
    device.signIn(server.baseUrl(), test::kCompanyAdmin);
    device.getReady();
    device.sync();

    restore(device, backup);
    device.sync();

    // After this run the document is with neither company: it is not Ромашка's, and the device is
    // not working for Лютик.
    QVERIFY(!serverDocumentNumbers(server.baseUrl(), romashkaToken).contains(work));
    QVERIFY(!test::serverCompanyRows(server.baseUrl(), romashkaToken).contains(companyIdForServerCompany(lyutik)));
    QVERIFY(!serverDocumentNumbers(server.baseUrl(), lyutikToken).contains(work));
    // The waiting rows are reported in the run's summary and not dropped silently.
    QVERIFY2(device.lastSummary().held > 0, qPrintable(QString::number(device.lastSummary().held)));
    // The backup was made under Лютик, but the device keeps the organisation it was signed in to.
    QCOMPARE(test::await(device.store().orgId()), std::optional<QString>(romashka));

    device.signOut();
    // Called only for its effect on the next sign-in; the returned token is not needed.
    select(lyutik);
    device.signIn(server.baseUrl(), test::kCompanyAdmin);
    device.getReady();
    device.sync();

    // Nothing was restored again in between: the work waited on the device through the sign-out
    // and went out with the first run for its own company.
    QVERIFY(serverDocumentNumbers(server.baseUrl(), lyutikToken).contains(work));
    QVERIFY(!serverDocumentNumbers(server.baseUrl(), romashkaToken).contains(work));
}

// Needs the full application object and not the guiless one, because one of the tests builds a
// MainWindow.
QTEST_MAIN(TestRestore)
#include "test_restore.moc"
