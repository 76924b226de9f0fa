#include "features/data_maintenance/application/restore_files.h"

#include "core/database/app_database.h"
#include "core/database/database_files.h"
#include "core/database/schema.h"
#include "core/settings/setting_keys.h"
#include "core/storage/file_writes.h"
#include "core/storage/whole_write_file.h"
#include "core/storage/zip_reader.h"
#include "features/data_maintenance/application/backup_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <limits>
#include <stdexcept>

namespace kelmor {
namespace {

const QString kBeforeRestoreSuffix = QStringLiteral(".before_restore");

[[noreturn]] void invalidArchive()
{
    throw BackupFormatError(QLatin1String(kInvalidBackupMessage));
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

// A restore writes each file to root/segments: no link may stand anywhere on that way
// (it would lead the write elsewhere), nor anything but a folder where a folder goes and
// a file where the file goes.
void checkWayInRoot(const QString &root, const QStringList &segments)
{
    QString path = root;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        path = QDir(path).filePath(segments.at(i));
        const QFileInfo info(path);
        if (isLink(info))
            fail(QStringLiteral("Cannot restore into %1: it is a link").arg(path));
        if (!info.exists())
            return;
        const bool last = i == segments.size() - 1;
        if (last ? !info.isFile() : !info.isDir())
            fail(QStringLiteral("Cannot restore %1: something else is in its place").arg(path));
    }
}

// The folders the bytes of `bytes` go to must have them free: a declared size larger than
// the disk is refused before anything is unpacked (an archive may declare far more than
// it holds packed).
void checkFreeSpace(const QString &folder, const QString &root, quint64 unpacked, quint64 databaseCopy)
{
    const QStorageInfo temporary(folder);
    const QStorageInfo data(root);
    const auto available = [](const QStorageInfo &volume) {
        const qint64 bytes = volume.bytesAvailable();
        return bytes < 0 ? std::numeric_limits<quint64>::max() : quint64(bytes);
    };
    const auto refuse = [](quint64 needed, quint64 free) {
        fail(QStringLiteral("Not enough space to restore the backup: %1 bytes needed, %2 available")
                 .arg(needed)
                 .arg(free));
    };
    const quint64 intoRoot = unpacked + databaseCopy;
    if (temporary.isValid() && data.isValid() && temporary.rootPath() == data.rootPath()) {
        const quint64 needed = intoRoot > std::numeric_limits<quint64>::max() - unpacked
                                   ? std::numeric_limits<quint64>::max()
                                   : unpacked + intoRoot;
        if (needed > available(data))
            refuse(needed, available(data));
        return;
    }
    if (unpacked > available(temporary))
        refuse(unpacked, available(temporary));
    if (intoRoot > available(data))
        refuse(intoRoot, available(data));
}

// Whether a restore takes `entry`; refuses what it may never meet.
std::optional<QStringList> takenSegments(const ZipEntryInfo &entry)
{
    if (entry.name == QLatin1String(kBackupManifestEntry))
        return std::nullopt;
    const std::optional<QStringList> segments = safeEntrySegments(entry.name);
    if (!segments)
        invalidArchive();
    switch (entry.kind) {
    case ZipEntryInfo::Kind::Link:
    case ZipEntryInfo::Kind::Other:
        invalidArchive();
    case ZipEntryInfo::Kind::Folder:
        return std::nullopt;
    case ZipEntryInfo::Kind::File:
        break;
    }
    if (!isRestoredEntry(*segments))
        return std::nullopt;
    return segments;
}

void unpackEntry(ZipReader &archive, const QString &target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        fail(QStringLiteral("Cannot create the folder of %1").arg(target));
    WholeWriteFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    QString error;
    try {
        archive.read([&](const QByteArray &piece) {
            if (file.write(piece) == piece.size())
                return true;
            error = file.errorString();
            return false;
        });
    } catch (const ZipReadError &) {
        invalidArchive();
    }
    if (error.isEmpty() && !file.flush())
        error = file.errorString();
    file.close();
    if (!error.isEmpty())
        fail(QStringLiteral("Cannot write %1: %2").arg(target, error));
}

// Opens the unpacked database for reading only: it must be whole and of a schema this
// build can open, else the next start would fail on it. Returns the device's owner.
std::optional<QString> checkDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw BackupFormatError(QLatin1String(kBackupDatabaseMissingMessage));
    if (!hasSqliteHeader(path))
        invalidArchive();
    try {
        auto connection = SqlConnection::openImmutable(path);
        const std::vector<SqlRow> check = connection->query(QStringLiteral("PRAGMA quick_check"));
        if (check.size() != 1 || check.front().at(0).toString() != QLatin1String("ok"))
            invalidArchive();
        const qint64 version = connection->scalar(QStringLiteral("PRAGMA user_version")).toLongLong();
        if (version < 1 || version > kSchemaVersion)
            invalidArchive();
        const bool hasSettings =
            connection
                ->scalar(
                    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'app_settings'"))
                .toLongLong() > 0;
        if (!hasSettings)
            return std::nullopt;
        const QVariant owner = connection->scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                                                  {QString::fromLatin1(setting_keys::kDeviceOwnerAccount)});
        if (!owner.isValid())
            return std::nullopt;
        return owner.toString();
    } catch (const DatabaseException &) {
        invalidArchive();
    }
}

} // namespace

UnpackedBackup unpackBackup(const QString &path, const QString &folder, const QString &root)
{
    std::optional<ZipReader> archive;
    try {
        archive.emplace(path);
    } catch (const ZipReadError &) {
        invalidArchive();
    }

    // Every entry is judged before the first byte is written.
    quint64 declared = 0;
    for (const ZipEntryInfo &entry : archive->entries()) {
        const std::optional<QStringList> segments = takenSegments(entry);
        if (!segments)
            continue;
        checkWayInRoot(root, *segments);
        declared = entry.size > std::numeric_limits<quint64>::max() - declared ? std::numeric_limits<quint64>::max()
                                                                               : declared + entry.size;
    }
    const QFileInfo currentDatabase(QDir(root).filePath(QLatin1String(kDatabaseFileName)));
    checkFreeSpace(folder, root, declared, currentDatabase.isFile() ? quint64(currentDatabase.size()) : 0);

    UnpackedBackup unpacked;
    unpacked.folder = folder;
    QSet<QString> seen;
    for (bool more = archive->first(); more; more = archive->next()) {
        const std::optional<QStringList> segments = takenSegments(archive->current());
        if (!segments)
            continue;
        const QString name = segments->join(QLatin1Char('/'));
        unpackEntry(*archive, QDir(folder).filePath(name));
        if (name != QLatin1String(kDatabaseFileName) && !seen.contains(name)) {
            seen.insert(name);
            unpacked.files.append(name);
        }
    }
    unpacked.owner = checkDatabase(QDir(folder).filePath(QLatin1String(kDatabaseFileName)));
    return unpacked;
}

void putBackupInPlace(const UnpackedBackup &backup, const QString &root, const QString &database)
{
    const QDir from(backup.folder);
    const QDir to(root);
    for (const QString &name : backup.files) {
        const QString error = copyFileAtomically(from.filePath(name), to.filePath(name));
        if (!error.isEmpty())
            fail(error);
    }

    if (QFileInfo(database).isFile()) {
        const QString before = database + kBeforeRestoreSuffix;
        // The copy's own name: a link there is replaced, never written through.
        if (isLink(QFileInfo(before)) && !QFile::remove(before))
            fail(QStringLiteral("Cannot replace the link %1").arg(before));
        const QString error = copyFileAtomically(database, before);
        if (!error.isEmpty())
            fail(error);
    }
    if (!replaceDatabaseFiles(database, from.filePath(QLatin1String(kDatabaseFileName))))
        fail(QStringLiteral("Cannot put the restored database in place of %1").arg(database));
}

} // namespace kelmor
