// Backup benchmark: fills a data root with photographs (1 GiB unless a size in MiB is
// given) and times a backup against "zip -r" of the same folders at the same Deflate
// level, then a restore of that archive against "unzip -q", with the peak resident
// memory and the longest pause of the event loop while each runs. Then a data root of
// many tiny files (100,000 unless a second argument says how many): its backup, and its
// restore into the data root with those files gone (as on a new device) against
// "unzip -q" of the same archive into an empty folder. Prints each target with "met" or
// "MISSED" beside the floor it is judged against; it is not a test. Build without
// sanitizers for meaningful numbers; "zip" and "unzip" come with scripts/install-deps.sh.

#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"

#include "loop_pause.h"
#include "peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace kelmor;

namespace {

constexpr qint64 kPhotoBytes = 6 << 20;
// The longest the event loop may stand still while a backup or a restore runs.
constexpr double kMaxPauseMs = 100;

// Photographs are compressed already: random bytes pack as badly.
void writePhotos(const QString &root, qint64 totalBytes)
{
    QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
    for (qint64 i = 0; i * kPhotoBytes < totalBytes; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        const QString folder = QDir(root).filePath(QStringLiteral("kelmor/documents/doc-%1/photos").arg(i / 10));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("photo-%1.jpg").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the photographs");
    }
}

QCoro::Task<bool> openTask(AppDatabase &database)
{
    auto opening = database.instance();
    co_await std::move(opening);
    co_return true;
}

QCoro::Task<bool> restoreTask(RestoreService &service, QString path)
{
    auto restoring = service.restore(path);
    co_await std::move(restoring);
    co_return true;
}

// Tiny files, ten per document folder, as notes and thumbnails make them.
void writeTinyFiles(const QString &root, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = QDir(root).filePath(QStringLiteral("kelmor/documents/doc-%1/notes").arg(i / 10));
        if (i % 10 == 0)
            QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QStringLiteral("note-%1.txt").arg(i)));
        const QByteArray text = QByteArrayLiteral("note ") + QByteArray::number(i) + QByteArray(64, 'x');
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the tiny files");
    }
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

double runProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 totalMiB = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const int tinyFiles = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100'000;
    QTemporaryDir work;
    const QString root = QDir(work.path()).filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    AppPaths::initWithRoot(root);
    writePhotos(root, totalMiB << 20);
    AppDatabase database;
    BackupService backup(database);
    RestoreService restore(database, backup);
    double openPauseMs = 0;
    bench::runMeasured(openTask(database), &openPauseMs);

    // The same folders with the same Deflate level (zip's default, 6, is the library's).
    QStringList folders;
    for (const QString &folder : AppPaths::dataFolders()) {
        if (QFileInfo::exists(QDir(root).filePath(folder)))
            folders.append(folder);
    }
    const QString zipped = QDir(work.path()).filePath(QStringLiteral("zip-r.zip"));
    const double zipMs = runProgram(QStringLiteral("zip"), QStringList{QStringLiteral("-r"), QStringLiteral("-q"),
                                                                       QStringLiteral("-6"), zipped} + folders, root);

    const double before = bench::residentMemoryMiB();
    bench::resetPeakMemory();
    double backupPauseMs = 0;
    QElapsedTimer timer;
    timer.start();
    const BackupResult result = bench::runMeasured(backup.createBackup(), &backupPauseMs);
    const double backupMs = double(timer.nsecsElapsed()) / 1e6;
    const double backupPeak = bench::peakMemoryMiB();

    const QString unzipped = QDir(work.path()).filePath(QStringLiteral("unzipped"));
    const double unzipMs =
        runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), result.path, QStringLiteral("-d"), unzipped}, root);
    QDir(unzipped).removeRecursively();

    bench::resetPeakMemory();
    double restorePauseMs = 0;
    timer.restart();
    bench::runMeasured(restoreTask(restore, result.path), &restorePauseMs);
    const double restoreMs = double(timer.nsecsElapsed()) / 1e6;
    const double restorePeak = bench::peakMemoryMiB();

    std::printf("data root: %lld MiB of photographs; archive %.1f MiB (zip -r: %.1f MiB)\n", totalMiB,
                double(result.sizeBytes) / 1048576.0, double(QFileInfo(zipped).size()) / 1048576.0);
    std::printf("backup:  %8.0f ms, zip -r -6 %8.0f ms, ratio %.2f (at most 1.2): %s\n", backupMs, zipMs,
                backupMs / zipMs, verdict(backupMs <= 1.2 * zipMs));
    std::printf("         peak memory %.0f MiB (%.0f MiB before), longest event-loop pause %.1f ms (at most %.0f): %s\n",
                backupPeak, before, backupPauseMs, kMaxPauseMs, verdict(backupPauseMs <= kMaxPauseMs));
    std::printf("restore: %8.0f ms, unzip -q  %8.0f ms, ratio %.2f (at most 2.5): %s\n", restoreMs, unzipMs,
                restoreMs / unzipMs, verdict(restoreMs <= 2.5 * unzipMs));
    std::printf("         peak memory %.0f MiB, longest event-loop pause %.1f ms (at most %.0f): %s\n", restorePeak,
                restorePauseMs, kMaxPauseMs, verdict(restorePauseMs <= kMaxPauseMs));
    std::fflush(stdout);

    // Many tiny files: what each entry costs besides its bytes. The photographs go first,
    // so the archive holds the tiny files alone.
    for (const QString &folder : AppPaths::dataFolders())
        QDir(QDir(root).filePath(folder)).removeRecursively();
    QFile::remove(result.path);
    writeTinyFiles(root, tinyFiles);
    double tinyBackupPauseMs = 0;
    timer.restart();
    const BackupResult tiny = bench::runMeasured(backup.createBackup(), &tinyBackupPauseMs);
    const double tinyBackupMs = double(timer.nsecsElapsed()) / 1e6;
    const double tinyUnzipMs =
        runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), tiny.path, QStringLiteral("-d"), unzipped}, root);
    // The restore gets what unzip got, a place without the files: they are moved aside,
    // not removed. Replacing a file frees the old one's blocks, which on some disks
    // (ext4 mounted with "discard" and no journal) waits for the device once per file,
    // as "unzip -o" over the same files would; that cost is the disk's, not the
    // restore's. Everything left goes with the temporary folder at the end.
    for (const QString &folder : AppPaths::dataFolders()) {
        const QString path = QDir(root).filePath(folder);
        if (QFileInfo::exists(path) && !QDir().rename(path, QDir(work.path()).filePath(folder + QLatin1String("-before"))))
            qFatal("cannot move %s aside", qPrintable(path));
    }
    bench::resetPeakMemory();
    double tinyRestorePauseMs = 0;
    timer.restart();
    bench::runMeasured(restoreTask(restore, tiny.path), &tinyRestorePauseMs);
    const double tinyRestoreMs = double(timer.nsecsElapsed()) / 1e6;
    const double tinyRestorePeak = bench::peakMemoryMiB();

    std::printf("data root: %d tiny files; archive %.1f MiB; backup %.0f ms, longest event-loop pause %.1f ms "
                "(at most %.0f): %s\n",
                tinyFiles, double(tiny.sizeBytes) / 1048576.0, tinyBackupMs, tinyBackupPauseMs, kMaxPauseMs,
                verdict(tinyBackupPauseMs <= kMaxPauseMs));
    std::printf("restore into a data root without them: %8.0f ms, unzip -q into an empty folder %8.0f ms, ratio %.2f "
                "(at most 3): %s\n",
                tinyRestoreMs, tinyUnzipMs,
                tinyRestoreMs / tinyUnzipMs, verdict(tinyRestoreMs <= 3 * tinyUnzipMs));
    std::printf("         peak memory %.0f MiB, longest event-loop pause %.1f ms (at most %.0f): %s\n", tinyRestorePeak,
                tinyRestorePauseMs, kMaxPauseMs, verdict(tinyRestorePauseMs <= kMaxPauseMs));
    // Removing the temporary folder may take minutes on a slow disk: the figures come first.
    std::fflush(stdout);
    return 0;
}
