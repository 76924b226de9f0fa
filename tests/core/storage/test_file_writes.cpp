#include "core/diagnostics/user_friendly_error_service.h"
#include "core/storage/file_writes.h"
#include "core/storage/zip_writer.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;

class TestFileWrites : public QObject {
    Q_OBJECT

private slots:
    // On a real file system that is or becomes full, the writers name the system's reason,
    // so the user is told to free space; the target stays absent and no temporary is left.
    // A write larger than the space left is first cut short without a reason, then fails.
    void aFullDiskIsReportedAsSuch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("left"); // free bytes before the write; -1: the whole disk
        QTest::addColumn<int>("bytes");
        QTest::newRow("a few bytes onto a full disk") << "write" << qint64(0) << 100;
        QTest::newRow("several pieces onto a full disk") << "write" << qint64(0) << (3 << 20);
        QTest::newRow("the disk fills part way") << "write" << qint64(-1) << (3 << 20);
        QTest::newRow("a piece larger than the space left") << "write" << qint64(64 << 10) << (300 << 10);
        QTest::newRow("a small file larger than the space left") << "write" << qint64(4 << 10) << (12 << 10);
        QTest::newRow("a copy onto a full disk") << "copy" << qint64(0) << 100;
        QTest::newRow("a copy fills the disk part way") << "copy" << qint64(-1) << (3 << 20);
        QTest::newRow("a copy larger than the space left") << "copy" << qint64(64 << 10) << (300 << 10);
    }

    void aFullDiskIsReportedAsSuch()
    {
        QFETCH(QString, how);
        QFETCH(qint64, left);
        QFETCH(int, bytes);
        test::SmallFileSystem disk(1 << 20);
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        if (left >= 0)
            QVERIFY(disk.fill(left));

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

    // A move replaces the target whole and leaves no source: by a rename on one volume,
    // by a copy across volumes; a copy onto a full disk keeps both files as they were.
    void moveReplacesTheTarget_data()
    {
        QTest::addColumn<bool>("acrossVolumes");
        QTest::addColumn<bool>("full");
        QTest::newRow("on one volume") << false << false;
        QTest::newRow("across volumes") << true << false;
        QTest::newRow("across volumes onto a full disk") << true << true;
    }

    void moveReplacesTheTarget()
    {
        QFETCH(bool, acrossVolumes);
        QFETCH(bool, full);
        QTemporaryDir here;
        test::SmallFileSystem disk(1 << 20);
        if (acrossVolumes && !disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        const QString target = acrossVolumes ? disk.filePath(QStringLiteral("target.jpg"))
                                             : here.filePath(QStringLiteral("target.jpg"));
        const QString source = here.filePath(QStringLiteral("source.jpg"));
        QCOMPARE(writeFileAtomically(target, QByteArrayLiteral("old")), QString());
        const QByteArray content(full ? (2 << 20) : 4096, 'n');
        QCOMPARE(writeFileAtomically(source, content), QString());

        const QString error = moveFileReplacing(source, target);

        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::ReadOnly));
        if (full) {
            QVERIFY2(error.startsWith(QStringLiteral("Cannot write ")), qPrintable(error));
            QCOMPARE(targetFile.readAll(), QByteArrayLiteral("old"));
            QVERIFY(QFile::exists(source));
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(targetFile.readAll(), content);
            QVERIFY(!QFile::exists(source));
        }
        // No temporary beside the target.
        QCOMPARE(QFileInfo(target).dir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.jpg")});
    }

    // An archive (a backup) onto a full disk names the system's reason, not the archive
    // library's error number, and leaves neither the archive nor a temporary behind.
    void aFullDiskStopsAnArchiveAsSuch_data()
    {
        QTest::addColumn<qint64>("left"); // free bytes before the archive; -1: the whole disk
        QTest::newRow("full before the archive") << qint64(0);
        QTest::newRow("the archive fills the disk") << qint64(-1);
        QTest::newRow("a piece larger than the space left") << qint64(64 << 10);
    }

    void aFullDiskStopsAnArchiveAsSuch()
    {
        QFETCH(qint64, left);
        test::SmallFileSystem disk(1 << 20);
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        if (left >= 0)
            QVERIFY(disk.fill(left));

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
