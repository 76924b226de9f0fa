#pragma once

#include "core/common/async_lock.h"

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;

// A written backup: the archive's absolute path and its size read back from the file.
struct BackupResult {
    QString path;
    qint64 sizeBytes = 0;
};

// Packs the application's data into one ZIP archive under "backups" and tells whether
// a file is such an archive. The archive holds "manifest.json" first, then a snapshot
// of the database as "kelmor_v0_001.sqlite", then the files under the data folders
// (AppPaths::dataFolders): nothing else of the data root, which is the user's whole
// documents folder, and never an earlier backup.
class BackupService {
public:
    explicit BackupService(AppDatabase &database);

    // Writes "backups/Kelmor_backup_<yyyy-MM-dd_HH-mm>.zip" (a second one in the same
    // minute replaces the first). The database is copied with "VACUUM INTO" into a
    // temporary file, so writes that go on meanwhile never tear it; every file is
    // streamed into its entry off the event loop. The archive appears only once it is
    // complete: a failed read or write leaves none and throws.
    QCoro::Task<BackupResult> createBackup();
    // The same archive under `fileName` in "backups" (a single safe segment, else
    // std::invalid_argument): a trial backup under a name of its own never replaces, and
    // is never mistaken for, a backup the user made.
    QCoro::Task<BackupResult> createBackupNamed(QString fileName);
    // Reads only the archive's directory and its manifest; never throws.
    QCoro::Task<bool> validateBackup(QString path);

    // Backups and restores run one at a time, whichever screen starts them; the restore
    // holds this while it runs.
    AsyncLock &exclusive() { return m_exclusive; }

private:
    QCoro::Task<BackupResult> write(std::optional<QString> fileName);

    AppDatabase &m_database;
    AsyncLock m_exclusive;
};

} // namespace kelmor
