#include "core/diagnostics/user_friendly_error_service.h"
#include "core/storage/file_writes.h"
#include "core/storage/zip_writer.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

class TestFileWrites : public QObject {
    Q_OBJECT

private slots:
    // On a real file system that is or becomes full, the writers name the system's reason,
    // so the user is told to free space; the target stays absent and no temporary is left.
    void aFullDiskIsReportedAsSuch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fullBefore");
        QTest::addColumn<int>("bytes");
        QTest::newRow("a few bytes onto a full disk") << "write" << true << 100;
        QTest::newRow("several pieces onto a full disk") << "write" << true << (3 << 20);
        QTest::newRow("the disk fills part way") << "write" << false << (3 << 20);
        QTest::newRow("a copy onto a full disk") << "copy" << true << 100;
        QTest::newRow("a copy fills the disk part way") << "copy" << false << (3 << 20);
    }

    void aFullDiskIsReportedAsSuch()
    {
        QFETCH(QString, how);
        QFETCH(bool, fullBefore);
        QFETCH(int, bytes);
        test::SmallFileSystem disk(1 << 20);
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        if (fullBefore)
            QVERIFY(disk.fill());

        const QByteArray content(bytes, 'k');
        const QString target = disk.filePath(QStringLiteral("photos/target.jpg"));
        QString error;
        if (how == QLatin1String("write")) {
            error = writeFileAtomically(target, content);
        } else {
            QTemporaryDir sources;
            const QString source = sources.filePath(QStringLiteral("source.jpg"));
            QCOMPARE(writeFileAtomically(source, content), QString());
            error = copyFileAtomically(source, target);
        }
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(UserFriendlyErrorService().messageKey(error, QStringLiteral("photo")),
                 QStringLiteral("not_enough_storage"));
        QCOMPARE(QDir(disk.filePath(QStringLiteral("photos"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // An archive (a backup) onto a full disk names the system's reason, not the archive
    // library's error number, and leaves neither the archive nor a temporary behind.
    void aFullDiskStopsAnArchiveAsSuch_data()
    {
        QTest::addColumn<bool>("fullBefore");
        QTest::newRow("full before the archive") << true;
        QTest::newRow("the archive fills the disk") << false;
    }

    void aFullDiskStopsAnArchiveAsSuch()
    {
        QFETCH(bool, fullBefore);
        test::SmallFileSystem disk(1 << 20);
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        if (fullBefore)
            QVERIFY(disk.fill());

        // Random bytes do not compress: two megabytes of them cannot fit.
        QByteArray content(2 << 20, Qt::Uninitialized);
        for (char &byte : content)
            byte = char(QRandomGenerator::global()->generate());
        QString error;
        try {
            ZipWriter zip(disk.filePath(QStringLiteral("backups/backup.zip")));
            zip.writeEntry(QStringLiteral("manifest.json"), QByteArrayLiteral("{}"));
            zip.writeEntry(QStringLiteral("files/photo.jpg"), content);
            zip.commit();
        } catch (const ZipWriteError &failure) {
            error = failure.message();
        }
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QCOMPARE(UserFriendlyErrorService().messageKey(error, QStringLiteral("backup")),
                 QStringLiteral("not_enough_storage"));
        QCOMPARE(QDir(disk.filePath(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(TestFileWrites)
#include "test_file_writes.moc"
