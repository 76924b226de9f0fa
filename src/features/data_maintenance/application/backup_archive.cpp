/*
 * Covers both ends of a backup's life: naming the archive and choosing what goes into it, then
 * recognising one and judging its entry names. For writing, listBackupFiles walks the data folders
 * and backupManifest describes the archive. For reading, isValidBackupArchive looks for the two
 * required entries and hands the manifest's bytes to isBackupManifest. A restore passes each entry
 * name through safeEntrySegments first and its segments through isRestoredEntry. The functions
 * keep no state between calls.
 */
#include "features/data_maintenance/application/backup_archive.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/zip_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kelmor {
namespace {

// A manifest is a few hundred bytes; anything much larger is no manifest of ours.
constexpr qint64 kManifestLimit = 64 * 1024;

// A missing key and a value of another type both answer false. The is_string test has to come
// before get, which throws on a number or an object.
bool hasTextValue(const nlohmann::json &object, const char *key, const char *expected)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() && it->get<std::string>() == expected;
}

// A data folder that does not exist yet is skipped quietly, while one that exists but cannot be
// read stops the listing. With root "/data", the file "/data/documents/7/a.pdf" gets the entry
// name "documents/7/a.pdf".
void addFilesOf(const QString &root, const QString &folder, QList<BackupFile> &files)
{
    const QFileInfo top(folder);
    if (!top.exists() || top.isSymLink() || !top.isDir())
        return;
    const QDir rootDir(root);
    // QDirIterator reports no error for a folder it cannot open, it just yields nothing. Without
    // this check the backup would lack those files and still look complete.
    const auto requireListable = [](const QString &path) {
        if (!QDir(path).isReadable())
            throw std::runtime_error(QStringLiteral("Cannot list the folder %1").arg(path).toStdString());
    };
    requireListable(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Tested before isDir and isFile, since both look through a link at its target.
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            requireListable(info.filePath());
            continue;
        }
        if (info.isFile())
            files.append({rootDir.relativeFilePath(info.filePath()), info.filePath()});
    }
}

} // namespace

QString backupFileName(const QDateTime &time)
{
    return QStringLiteral("Kelmor_backup_%1.zip").arg(time.toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
}

QByteArray backupManifest(const QDateTime &time)
{
    // The ordered variant keeps the keys as inserted; plain json would sort them by name.
    nlohmann::ordered_json manifest;
    manifest["app"] = "Kelmor";
    manifest["type"] = "backup";
    manifest["version"] = kBackupFormatVersion;
    manifest["created_at"] = toLocalIso(time).toStdString();
    manifest["database"] = kDatabaseFileName;
    return QByteArray::fromStdString(manifest.dump());
}

bool isBackupManifest(const QByteArray &bytes)
{
    // The parser refuses text that is not UTF-8 as it refuses malformed JSON.
    const nlohmann::json manifest = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return false;
    return hasTextValue(manifest, "app", "Kelmor") && hasTextValue(manifest, "type", "backup") &&
           hasTextValue(manifest, "database", kDatabaseFileName);
}

QList<BackupFile> listBackupFiles(const QString &root)
{
    QList<BackupFile> files;
    for (const QString &folder : AppPaths::dataFolders())
        addFilesOf(root, QDir(root).filePath(folder), files);
    return files;
}

std::optional<QStringList> safeEntrySegments(const QString &name)
{
    // Just one trailing "/" is dropped: "a/b/" gives "a" and "b", but "a//" leaves an empty
    // segment and is refused.
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        for (const QChar c : segment) {
            if (c.unicode() < 0x20)
                return std::nullopt;
        }
    }
    return segments;
}

bool isRestoredEntry(const QStringList &segments)
{
    // "documents" alone is refused and "documents/a.pdf" taken, if "documents" is a data folder.
    if (segments.size() == 1)
        return segments.first() == QLatin1String(kDatabaseFileName);
    return segments.size() > 1 && AppPaths::dataFolders().contains(segments.first());
}

bool isValidBackupArchive(const QString &path)
{
    try {
        ZipReader archive(path);
        bool hasManifest = false;
        bool hasDatabase = false;
        for (const ZipEntryInfo &entry : archive.entries()) {
            hasManifest = hasManifest || entry.name == QLatin1String(kBackupManifestEntry);
            hasDatabase = hasDatabase || entry.name == QLatin1String(kDatabaseFileName);
        }
        if (!hasManifest || !hasDatabase || !archive.seek(QLatin1String(kBackupManifestEntry)))
            return false;
        const ZipEntryInfo manifest = archive.current();
        // The size is checked before reading: 65536 bytes still pass, 65537 do not.
        if (manifest.kind != ZipEntryInfo::Kind::File || manifest.size > quint64(kManifestLimit))
            return false;
        QByteArray bytes;
        archive.read([&bytes](const QByteArray &piece) {
            bytes += piece;
            return true;
        });
        return isBackupManifest(bytes);
    } catch (...) {
        return false;
    }
}

} // namespace kelmor
