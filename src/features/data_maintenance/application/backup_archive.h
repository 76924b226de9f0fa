#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The archive is not a backup of this application, or one that cannot be restored
// safely; the message is one of the two below.
class BackupFormatError : public std::runtime_error {
public:
    explicit BackupFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

inline constexpr auto kInvalidBackupMessage = "Invalid Kelmor backup archive";
inline constexpr auto kBackupDatabaseMissingMessage = "Backup database file is missing";

// The archive's own description, its first entry.
inline constexpr auto kBackupManifestEntry = "manifest.json";
// The version text of the backup format.
inline constexpr auto kBackupFormatVersion = "v0.010";

// "Kelmor_backup_yyyy-MM-dd_HH-mm.zip": one name per minute, a later backup of the same
// minute replaces the earlier one.
QString backupFileName(const QDateTime &time);
// The manifest, compact, its keys in their fixed order: "app", "type", "version",
// "created_at" (the local time without zone) and "database".
QByteArray backupManifest(const QDateTime &time);
// Whether `bytes` are UTF-8 JSON of an object whose "app", "type" and "database" are
// those of a backup ("version" and "created_at" are not examined).
bool isBackupManifest(const QByteArray &bytes);

// A file of the data root that a backup holds: its entry name ("/" between segments)
// and its absolute path.
struct BackupFile {
    QString entry;
    QString path;
};

// The files under the data folders (AppPaths::dataFolders) of `root`, folder by folder
// in that order, each folder in the order its listing delivers. Links are not followed
// and only regular files are taken. Throws std::runtime_error when a folder cannot be
// listed. The database is not among them: a backup takes a snapshot of it instead.
QList<BackupFile> listBackupFiles(const QString &root);

// The segments of an entry name that stays inside the folder it is unpacked into: none
// for an absolute name ("/x"), a drive prefix ("C:x"), a "\\" anywhere, a ".." or "."
// segment, an empty segment (but a trailing "/" of a folder entry) or a control character.
std::optional<QStringList> safeEntrySegments(const QString &name);
// Whether a restore takes the entry of these segments: the database at the top, or a
// file under one of the data folders; everything else in an archive is skipped.
bool isRestoredEntry(const QStringList &segments);

// Reads only the ZIP directory and the manifest entry of `path`: true when it is a ZIP
// archive holding "manifest.json" and "kelmor_v0_001.sqlite" at its top and the
// manifest is that of a backup. Never throws.
bool isValidBackupArchive(const QString &path);

} // namespace kelmor
