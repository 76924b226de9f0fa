#include "backup_test_support.h"

#include "core/database/app_database.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_folder.h"
#include "features/data_maintenance/application/restore_service.h"
#include "support/await_task.h"
#include "support/process_steps.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

namespace {

constexpr int kFiles = 3;
constexpr int kFileBytes = 256 << 10;

QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/restore_child");
}

QByteArray fileContent(char fill, int index)
{
    return QByteArray(kFileBytes, char(fill + index));
}

QMap<QString, QByteArray> dataFiles(char fill)
{
    QMap<QString, QByteArray> files;
    for (int i = 0; i < kFiles; ++i)
        files.insert(QStringLiteral("kelmor/photos/p%1.jpg").arg(i), fileContent(fill, i));
    return files;
}

} // namespace

// A restore killed at any step leaves a data root whose database opens, checks clean
// and is either the one before or a restored one that gives none of its numbers again,
// and whose files are each whole.
class TestRestoreCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRestoreLeavesAWholeDatabase();
    void foldersOfKilledRestoresAreRemoved();
};

void TestRestoreCrash::killedRestoreLeavesAWholeDatabase()
{
    test::TempDataRoot root;
    QTemporaryDir archives;
    QTemporaryDir temporary;
    {
        AppDatabase db;
        test::await(db.run([](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) "
                                     "VALUES ('k-marker', 'before', 't', 't')"));
            c.execute(QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                                     "VALUES ('work_order', 2024, 7, 't')"));
        }));
        test::await(db.close());
    }
    for (auto [name, bytes] : dataFiles('a').asKeyValueRange())
        test::writeFile(root.filePath(name), bytes);
    const QString first = archives.filePath(QStringLiteral("first.zip"));
    const QString second = archives.filePath(QStringLiteral("second.zip"));
    test::writeTestArchive(first, test::backupEntries(QStringLiteral("first"), dataFiles('a')));
    test::writeTestArchive(second, test::backupEntries(QStringLiteral("second"), dataFiles('k')));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    // The child restores the second archive, then the first, and stands still at the step
    // it is told; each run is killed one step later than the one before and starts from
    // what that one left: unpacking, copying the files, replacing the database.
    for (int stopAt = 1;; ++stopAt) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(childProgram(), {root.path(), QString::number(stopAt), second, first});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        const QByteArray reached = test::waitForChildStep(child, stopAt, 120'000);
        if (reached.isEmpty()) {
            // Both restores ended before that step: every step was a kill point.
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(10'000));
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     child.readAllStandardError().constData());
            QVERIFY2(stopAt > 2 * (kFiles + 6), qPrintable(QString::number(stopAt)));
            break;
        }
        QCOMPARE(child.state(), QProcess::Running);
        child.kill(); // SIGKILL, while the child stands at the step
        QVERIFY(child.waitForFinished(10'000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start.
        AppDatabase db;
        QCOMPARE(test::scalarOf(db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        const QString marker = test::scalarOf(db, "SELECT name FROM clients WHERE id = 'k-marker'").toString();
        QVERIFY2(QStringList({"before", "first", "second"}).contains(marker),
                 qPrintable(marker + QStringLiteral(" after ") + QString::fromUtf8(reached)));
        QVERIFY2(test::scalarOf(db, "SELECT last_number FROM document_counters WHERE document_type = 'work_order' "
                                    "AND year = 2024")
                         .toLongLong() == 7,
                 qPrintable(marker + QStringLiteral(" after ") + QString::fromUtf8(reached)));
        test::await(db.close());
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray bytes = test::fileBytes(root.filePath(QStringLiteral("kelmor/photos/p%1.jpg").arg(i)));
            QVERIFY2(bytes == fileContent('a', i) || bytes == fileContent('k', i),
                     qPrintable(QStringLiteral("file %1 after ").arg(i) + QString::fromUtf8(reached)));
        }
    }
}

// A restore killed while it unpacks leaves its folder in the temporary folder; the next
// restore (as the next start) removes it, but never the folder of one still running.
void TestRestoreCrash::foldersOfKilledRestoresAreRemoved()
{
    test::TempDataRoot root;
    QTemporaryDir archives;
    QTemporaryDir temporary;
    const QString archive = archives.filePath(QStringLiteral("backup.zip"));
    test::writeTestArchive(archive, test::backupEntries(QStringLiteral("restored"), dataFiles('r')));
    const QDir temporaryDir(temporary.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    // The child stands still after the first entry it unpacked.
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(childProgram(), {root.path(), QStringLiteral("2"), archive});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    auto killing = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished(10'000);
    });
    const QByteArray reached = test::waitForChildStep(child, 2, 60'000);
    QVERIFY2(reached.endsWith("restore: entry unpacked"), (reached + child.readAllStandardError()).constData());
    const QStringList folders = temporaryDir.entryList({QStringLiteral("kelmor_restore_*")}, QDir::Dirs);
    QCOMPARE(folders.size(), 1);
    const QString folder = temporaryDir.filePath(folders.first());
    QVERIFY(QFileInfo(folder).isDir());
    // Left by a restore that held no lock, as earlier versions made them.
    const QString unlocked = temporaryDir.filePath(QStringLiteral("kelmor_restore_a1b2c3"));
    test::writeFile(unlocked + QStringLiteral("/kelmor/photos/p0.jpg"), fileContent('u', 0));
    // Not a restore's.
    test::writeFile(temporaryDir.filePath(QStringLiteral("kelmor_other/file")), "kept");

    const QByteArray systemTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    auto restoringTemporary = qScopeGuard([systemTemporary] {
        if (systemTemporary.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", systemTemporary);
    });

    // The child stands still halfway through its unpack: its folder is a running restore's.
    removeStaleRestoreFolders();
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFileInfo::exists(unlocked));

    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished(10'000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo(folder).isDir());

    // The next restore, in this process.
    {
        AppDatabase db;
        BackupService backup(db);
        RestoreService restore(db, backup);
        test::await(restore.restore(archive));
        QCOMPARE(test::scalarOf(db, "SELECT name FROM clients WHERE id = 'k-marker'").toString(),
                 QStringLiteral("restored"));
        test::await(db.close());
    }
    QCOMPARE(temporaryDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("kelmor_other")});
}

QTEST_GUILESS_MAIN(TestRestoreCrash)
#include "test_restore_crash.moc"
