#include "features/data_maintenance/application/restore_files.h"

#include "core/common/step_probe.h"
#include "core/database/app_database.h"
#include "core/database/database_files.h"
#include "core/database/schema.h"
#include "core/storage/file_writes.h"
#include "core/storage/whole_write_file.h"
#include "core/storage/zip_reader.h"
#include "features/data_maintenance/application/backup_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// The folders of the data root already looked at on the way of an entry: each is a
// folder and no link, or is missing (and so is everything below it). Entries share their
// folders, so each folder is looked at once.
struct CheckedFolders {
    QSet<QString> present;
    QSet<QString> missing;
};

// A restore writes each file to root/segments: no link may stand anywhere on that way
// (it would lead the write elsewhere), nor anything but a folder where a folder goes and
// a file where the file goes.
void checkWayInRoot(const QString &root, const QStringList &segments, CheckedFolders &checked)
{
    QString path = root;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        path = QDir(path).filePath(segments.at(i));
        const bool last = i == segments.size() - 1;
        if (!last && checked.missing.contains(path))
            return;
        if (!last && checked.present.contains(path))
            continue;
        const QFileInfo info(path);
        if (isLink(info))
            fail(QStringLiteral("Cannot restore into %1: it is a link").arg(path));
        if (!info.exists()) {
            if (!last)
                checked.missing.insert(path);
            return;
        }
        if (last ? !info.isFile() : !info.isDir())
            fail(QStringLiteral("Cannot restore %1: something else is in its place").arg(path));
        if (!last)
            checked.present.insert(path);
    }
}

// Creates the folder of the file at `path` unless this restore made it already.
void makeFolderOf(const QString &path, QSet<QString> &made)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (made.contains(folder))
        return;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Cannot create folder %1").arg(folder));
    made.insert(folder);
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
// build can open, else the next start would fail on it.
void checkDatabase(const QString &path)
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
    CheckedFolders checked;
    QSet<QString> fileNames;
    QSet<QString> folderNames;
    for (const ZipEntryInfo &entry : archive->entries()) {
        const std::optional<QStringList> segments = takenSegments(entry);
        if (!segments)
            continue;
        checkWayInRoot(root, *segments, checked);
        declared = entry.size > std::numeric_limits<quint64>::max() - declared ? std::numeric_limits<quint64>::max()
                                                                               : declared + entry.size;
        QString name = segments->join(QLatin1Char('/'));
        fileNames.insert(name);
        // A folder already named has its own folders named too.
        for (qsizetype slash = name.lastIndexOf(QLatin1Char('/')); slash > 0; slash = name.lastIndexOf(QLatin1Char('/'))) {
            name.truncate(slash);
            if (folderNames.contains(name))
                break;
            folderNames.insert(name);
        }
    }
    // The files are unpacked side by side, not as a tree: a name that is a file in one
    // entry and a folder in another is met here, before anything is written, rather than
    // half-way through putting the files in place.
    for (const QString &folderName : std::as_const(folderNames))
        if (fileNames.contains(folderName))
            invalidArchive();
    const QFileInfo currentDatabase(QDir(root).filePath(QLatin1String(kDatabaseFileName)));
    checkFreeSpace(folder, root, declared, currentDatabase.isFile() ? quint64(currentDatabase.size()) : 0);

    // The files are unpacked side by side under numbers, not as a tree: the temporary
    // folder then has no folders to make and remove, which cost as much as the files.
    UnpackedBackup unpacked;
    unpacked.folder = folder;
    QHash<QString, qsizetype> staged;
    for (bool more = archive->first(); more; more = archive->next()) {
        const std::optional<QStringList> segments = takenSegments(archive->current());
        if (!segments)
            continue;
        const QString name = segments->join(QLatin1Char('/'));
        if (name == QLatin1String(kDatabaseFileName)) {
            unpackEntry(*archive, QDir(folder).filePath(name));
            StepProbe::reach("restore: entry unpacked");
            continue;
        }
        // A name met twice is written twice; the later entry stays, as in the tree.
        auto known = staged.constFind(name);
        if (known == staged.cend()) {
            known = staged.insert(name, unpacked.files.size());
            unpacked.files.append({name, QString::number(unpacked.files.size())});
        }
        unpackEntry(*archive, QDir(folder).filePath(unpacked.files.at(*known).staged));
        StepProbe::reach("restore: entry unpacked");
    }
    checkDatabase(QDir(folder).filePath(QLatin1String(kDatabaseFileName)));
    return unpacked;
}

void putBackupInPlace(const UnpackedBackup &backup, const QString &root, const QString &database)
{
    const QDir from(backup.folder);
    const QDir to(root);
    QSet<QString> madeFolders;
    QStringList placed;
    placed.reserve(backup.files.size());
    for (const UnpackedBackup::File &file : backup.files) {
        const QString target = to.filePath(file.name);
        makeFolderOf(target, madeFolders);
        // Each file takes its place whole, in one step; unpacked on the same volume it
        // is only renamed, so a restore of many small files costs about what unpacking
        // them costs.
        const QString error = moveFileReplacing(from.filePath(file.staged), target);
        if (!error.isEmpty())
            fail(error);
        placed.append(target);
        StepProbe::reach("restore: file in place");
    }
    // The files are on disk before the database that names them takes its place.
    if (const QString error = syncToDisk(root, placed); !error.isEmpty())
        fail(error);

    if (QFileInfo(database).isFile()) {
        const QString before = database + kBeforeRestoreSuffix;
        // The copy's own name: a link there is replaced, never written through.
        if (isLink(QFileInfo(before)) && !QFile::remove(before))
            fail(QStringLiteral("Cannot replace the link %1").arg(before));
        const QString error = copyFileAtomically(database, before);
        if (!error.isEmpty())
            fail(error);
        StepProbe::reach("restore: current database kept");
    }
    if (!replaceDatabaseFiles(database, from.filePath(QLatin1String(kDatabaseFileName))))
        fail(QStringLiteral("Cannot put the restored database in place of %1").arg(database));
}

} // namespace kelmor
