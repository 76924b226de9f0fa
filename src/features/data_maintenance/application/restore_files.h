#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelmor {

// A backup unpacked into a temporary folder and checked, before anything of the data
// root changes.
struct UnpackedBackup {
    QString folder;
    // A file besides the database: its name relative to the data root ("/") and the
    // name it was unpacked under at the top of the folder.
    struct File {
        QString name;
        QString staged;
    };
    QList<File> files;
};

// Unpacks into `folder` only what a restore takes of the archive at `path`: the database
// at its top and the files under the data folders (AppPaths::dataFolders), these side by
// side under numbered names (UnpackedBackup::files); the rest,
// the manifest and folder entries are skipped. Every entry is checked before anything is
// written: a name that would leave the folder (absolute, drive prefix, "\\", ".."), a name
// that is a file in one entry and a folder in another, a link or any other entry that is
// no regular file fails with BackupFormatError "Invalid Kelmor backup archive". So does
// an entry whose data disagree with the archive's directory (more or fewer bytes than
// declared, a wrong checksum), and a database that fails
// "PRAGMA quick_check" or is of a newer schema than this build reads; a missing database
// fails with "Backup database file is missing". A restore that would write through a link
// of `root`, or where a folder stands in a file's place, and one whose declared sizes do
// not fit the free space, fail with std::runtime_error.
UnpackedBackup unpackBackup(const QString &path, const QString &folder, const QString &root);

// Moves the unpacked files into `root`, each replacing its file whole (renamed where the
// unpacked folder is on the same volume, else copied), and writes them to disk; then
// copies the current database at `database` aside to "<database>.before_restore" and
// puts the unpacked one in its place with its side files gone (replaceDatabaseFiles).
// Nothing may hold the database open. Throws std::runtime_error at the first failure.
void putBackupInPlace(const UnpackedBackup &backup, const QString &root, const QString &database);

} // namespace kelmor
