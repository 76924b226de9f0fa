#include "backup_test_support.h"

#include "core/database/app_database.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

namespace {

constexpr int kFiles = 6;
constexpr int kFileBytes = 3 << 20;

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

// A restore killed at any moment leaves a data root whose database opens, checks clean
// and is either the one before or a restored one, and whose files are each whole.
class TestRestoreCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedRestoreLeavesAWholeDatabase();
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
    // Each run is killed a little later than the one before, so the kills fall at many
    // points of a restore: unpacking, copying the files, replacing the database.
    for (int run = 0; run < 6; ++run) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(childProgram(), {root.path(), first, second});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        if (run > 0)
            QTRY_VERIFY_WITH_TIMEOUT(child.bytesAvailable() > 0 || child.state() != QProcess::Running, 60'000);
        QTest::qWait(run * 45);
        QCOMPARE(child.state(), QProcess::Running);
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(10'000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The next start.
        AppDatabase db;
        QCOMPARE(test::scalarOf(db, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        const QString marker = test::scalarOf(db, "SELECT name FROM clients WHERE id = 'k-marker'").toString();
        QVERIFY2(QStringList({"before", "first", "second"}).contains(marker), qPrintable(marker));
        test::await(db.close());
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray bytes = test::fileBytes(root.filePath(QStringLiteral("kelmor/photos/p%1.jpg").arg(i)));
            QVERIFY2(bytes == fileContent('a', i) || bytes == fileContent('k', i), qPrintable(QString::number(i)));
        }
    }
}

QTEST_GUILESS_MAIN(TestRestoreCrash)
#include "test_restore_crash.moc"
