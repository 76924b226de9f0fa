/*
 * Runs the readiness service against a temporary data root and a fixed clock, and compares the
 * reported checks with fixed lists of keys, hints and results. One data-driven test breaks a
 * single precondition per row (bold font, writable root, database opening) and looks at which
 * results turn false. The other two tests cover the trial backup: it must leave a user's archive
 * of the same minute untouched, and two overlapping runs must both succeed. The tests also look at
 * the disk afterwards, because a run has to remove what it wrote.
 */
#include "backup_test_support.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/pdf/data/pdf_fonts.h"
#include "features/pilot/application/pilot_readiness_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace kelmor;

namespace {

// Backup names carry the time only to the minute, so 08:30:12 becomes 2026-06-01_08-30. With the
// clock held here, a user's backup and a later trial fall into the same minute.
const QDateTime kReadinessTime(QDate(2026, 6, 1), QTime(8, 30, 12));

// The order counts: the lists are compared whole, and the "expected" column of checks_data() uses
// the same positions. Entries 3 and 4, counted from zero, are camera and gallery, which are false
// in each row.
const QStringList kCheckKeys{"app_launch",        "database_available",       "storage_available", "camera_available",
                             "gallery_available", "pdf_generation_available", "share_available",   "backup_available"};
// Parallel to kCheckKeys. The hints do not depend on the outcome: the "ready" row expects
// "restartApp" for a database check that passed.
const QStringList kHintKeys{"",
                            "restartApp",
                            "freeStorage",
                            "checkDevicePermissions",
                            "checkDevicePermissions",
                            "reinstallApp",
                            "checkSystemShare",
                            "freeStorage"};

// Every file below `folder`, hidden ones too, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so sorting is what makes two listings comparable.
    found.sort();
    return found;
}

} // namespace

class TestPilotReadiness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setClockOverride([] { return kReadinessTime; });
    }
    void cleanup() { clearClockOverride(); }
    void checks_data();
    void checks();
    void userBackupOfTheSameMinuteSurvives();
    void overlappingRunsNeverShareATrial();
};

void TestPilotReadiness::checks_data()
{
    QTest::addColumn<bool>("withholdBold");
    QTest::addColumn<bool>("unwritableRoot");
    QTest::addColumn<bool>("databaseFails");
    QTest::addColumn<QList<bool>>("expected");

    QTest::newRow("ready") << false << false << false << QList<bool>{true, true, true, false, false, true, true, true};
    QTest::newRow("bold font withheld") << true << false << false
                                        << QList<bool>{true, true, true, false, false, false, true, true};
#ifdef Q_OS_LINUX
    // Storage and backup fail together, while the database still opens because checks() places its
    // file outside the root.
    QTest::newRow("data root unwritable")
        << false << true << false << QList<bool>{true, true, false, false, false, true, true, false};
#endif
    // The failure reaches the backup check too, but not storage or PDF generation, so one broken
    // part does not end the run.
    QTest::newRow("database cannot open")
        << false << false << true << QList<bool>{true, false, true, false, false, true, true, false};
}

// The leftover check compares the file list with itself filtered by "kelmor_v0_001", so one file
// with any other name makes the two lists differ. It is skipped for the unwritable root, where
// AppPaths no longer points at the temporary folder.
void TestPilotReadiness::checks()
{
    QFETCH(bool, withholdBold);
    QFETCH(bool, unwritableRoot);
    QFETCH(bool, databaseFails);
    QFETCH(QList<bool>, expected);

    test::TempDataRoot root;
    QTemporaryDir elsewhere;
    AppDatabase::Options options;
    if (unwritableRoot) {
        // No process, whatever it may write elsewhere, creates a file here.
        AppPaths::initWithRoot(QStringLiteral("/proc/self"));
        // Without its own path the database would depend on the unwritable root as well, and the
        // row could not tell a storage failure from a database failure.
        options.path = elsewhere.filePath("kelmor.sqlite");
    }
    if (databaseFails)
        options.beforeOpen = [] { throw std::runtime_error("disk gone"); };
    AppDatabase db(options);
    BackupService backup(db);
    PilotReadinessService service(db, backup);
    if (withholdBold) {
        // The application's regular face without its bold one.
        QVERIFY(QFile::copy(PdfFonts::regularAsset(), elsewhere.filePath("KelmorSans.ttf")));
        service.setFontFolder(elsewhere.path());
    }

    const QList<PilotReadinessCheck> checks = test::await(service.runChecks());
    QStringList keys;
    QStringList hints;
    QList<bool> oks;
    for (const PilotReadinessCheck &check : checks) {
        keys.append(check.key);
        hints.append(check.hintKey.value_or(QString()));
        oks.append(check.ok);
    }
    QCOMPARE(keys, kCheckKeys);
    QCOMPARE(hints, kHintKeys);
    QCOMPARE(oks, expected);
    // Neither the storage probe nor a trial archive stays behind.
    if (!unwritableRoot)
        QCOMPARE(filesUnder(root.path()), filesUnder(root.path()).filter(QStringLiteral("kelmor_v0_001")));
    QVERIFY(!QFile::exists(QDir(AppPaths::root()).filePath(".kelmor_readiness_check")));
}

void TestPilotReadiness::userBackupOfTheSameMinuteSurvives()
{
    test::TempDataRoot root;
    test::writeFile(root.filePath("kelmor/documents/d1/photos/p1.jpg"), "photo");
    AppDatabase db;
    BackupService backup(db);
    const BackupResult users = test::await(backup.createBackup());
    const QByteArray usersBytes = test::fileBytes(users.path);

    PilotReadinessService service(db, backup);
    const QList<PilotReadinessCheck> checks = test::await(service.runChecks());
    // The last check is backup_available, as in kCheckKeys.
    QVERIFY(checks.last().ok);
    QCOMPARE(filesUnder(root.filePath("backups")), QStringList{"Kelmor_backup_2026-06-01_08-30.zip"});
    QCOMPARE(test::fileBytes(users.path), usersBytes);
}

void TestPilotReadiness::overlappingRunsNeverShareATrial()
{
    test::TempDataRoot root;
    // 4 << 20 is 4 MiB, which gives the first backup enough to write for the second run to overlap
    // it.
    test::writeFile(root.filePath("kelmor/big.bin"), QByteArray(4 << 20, 'b'));
    AppDatabase db;
    BackupService backup(db);
    PilotReadinessService service(db, backup);

    // A second run starts while the first one's backup is still being written.
    QCoro::Task<QList<PilotReadinessCheck>> first = service.runChecks();
    // A QCoro task starts when its function is called, not when it is awaited, so both runs are
    // under way before the first await.
    QCoro::Task<QList<PilotReadinessCheck>> second = service.runChecks();
    QVERIFY(test::await(std::move(first)).last().ok);
    QVERIFY(test::await(std::move(second)).last().ok);
    QVERIFY(!QDir(root.filePath("backups")).exists() || filesUnder(root.filePath("backups")).isEmpty());
}

QTEST_GUILESS_MAIN(TestPilotReadiness)
#include "test_pilot_readiness.moc"
