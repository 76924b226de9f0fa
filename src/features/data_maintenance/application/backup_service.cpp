#include "features/data_maintenance/application/backup_service.h"

#include "core/common/local_time.h"
#include "core/common/off_loop.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "core/storage/zip_writer.h"
#include "features/data_maintenance/application/backup_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kelmor {
namespace {

void appendFile(ZipWriter &zip, const QString &entry, const QString &path)
{
    zip.beginEntry(entry);
    const QString error = readFileInPieces(path, [&zip](const QByteArray &piece) {
        zip.append(piece);
        return true;
    });
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

BackupResult writeArchive(const QString &root, const QString &archive, const QString &snapshot, const QDateTime &time)
{
    const QList<BackupFile> files = listBackupFiles(root);
    ZipWriter zip(archive);
    zip.writeEntry(QLatin1String(kBackupManifestEntry), backupManifest(time));
    appendFile(zip, QLatin1String(kDatabaseFileName), snapshot);
    for (const BackupFile &file : files)
        appendFile(zip, file.entry, file.path);
    zip.commit();
    const QFileInfo written(archive);
    return BackupResult{written.absoluteFilePath(), written.size()};
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
}

void removeSnapshot(const QString &snapshot)
{
    QFile::remove(snapshot);
    QFile::remove(snapshot + QStringLiteral("-journal"));
}

} // namespace

BackupService::BackupService(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<BackupResult> BackupService::createBackup()
{
    return m_exclusive.run<BackupResult>([this] { return write(std::nullopt); });
}

QCoro::Task<BackupResult> BackupService::createBackupNamed(QString fileName)
{
    if (!AppPaths::isSafeSegment(fileName))
        throw std::invalid_argument("Invalid backup file name");
    return m_exclusive.run<BackupResult>([this, fileName] { return write(fileName); });
}

QCoro::Task<BackupResult> BackupService::write(std::optional<QString> fileName)
{
    // The file work runs off the event loop, the small steps too: on a busy disk even
    // one of them can stall for a while.
    const QString root = AppPaths::root();
    const QString folder = QDir(root).filePath(QStringLiteral("backups"));
    const QDateTime time = localNow();
    const QString archive = QDir(folder).filePath(fileName.value_or(backupFileName(time)));
    // Hidden beside the archives, on the same disk; a new name, since VACUUM INTO
    // refuses to write over a file.
    const QString snapshot = QDir(folder).filePath(QStringLiteral(".snapshot-%1.sqlite").arg(newUuidV4()));

    std::exception_ptr failure;
    BackupResult result;
    try {
        // The folder is made in the snapshot's own job: queued at once, the snapshot comes
        // before every write requested after the backup.
        auto copying = m_database.run([folder, snapshot](SqlConnection &c) {
            makeFolder(folder);
            c.execute(QStringLiteral("VACUUM INTO ?"), {snapshot});
        });
        co_await std::move(copying);
        auto writing = runOffLoop(writeArchive, root, archive, snapshot, time);
        result = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    auto removing = runOffLoop(removeSnapshot, snapshot);
    co_await std::move(removing);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<bool> BackupService::validateBackup(QString path)
{
    auto checking = runOffLoop(isValidBackupArchive, path);
    const bool valid = co_await checking;
    co_return valid;
}

} // namespace kelmor
