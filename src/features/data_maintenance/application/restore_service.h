#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace kelmor {

class AppDatabase;
class BackupService;

// Puts the contents of a backup archive back into the data root, but never what left the
// device: the numbers it has given and its session with the sync server.
//
// The archive is checked and unpacked into a temporary folder first (see unpackBackup);
// up to there nothing of the application's data has changed. Then, holding the database
// (requests wait) and with the database closed, the current database's document counters
// and session are carried into the unpacked one (restore_carry.h), the files are copied
// in, the current database is kept as "kelmor_v0_001.sqlite.before_restore" and the
// restored one takes its place. Files of the data root that the archive lacks stay. The
// temporary folder goes in every case. The next request opens the restored database.
class RestoreService : public QObject {
    Q_OBJECT
public:
    // Runs `work` while something that would use the data meanwhile is kept away (a
    // sync lock held, a listener closed).
    using Guard = std::function<QCoro::Task<>(std::function<QCoro::Task<>()> work)>;
    using Hook = std::function<QCoro::Task<>()>;

    RestoreService(AppDatabase &database, BackupService &backup, QObject *parent = nullptr);

    // Guards nest in the order they were added; the whole restore runs inside them.
    // `owner` names who added it, for `removeGuards`.
    void addGuard(const void *owner, Guard guard) { m_guards.push_back({owner, std::move(guard)}); }
    // Runs, still inside the guards, when the session does not go on in the restored data:
    // they belong to another account than the data they replaced, or those could not be
    // read. The restored database holds no session then; the hook ends it on the device.
    void setOnOwnerChanged(const void *owner, Hook hook) { m_onOwnerChanged = {owner, std::move(hook)}; }
    // Forgets the guards and the hook that `owner` added (it is going away).
    void removeGuards(const void *owner);

    // Restores the archive at `path`. Throws BackupFormatError ("Invalid Kelmor backup
    // archive", "Backup database file is missing") and passes other failures on.
    // Backups and restores run one at a time.
    QCoro::Task<> restore(QString path);

Q_SIGNALS:
    // The backup's data took the place of the data before, just ahead of `dataReplaced`:
    // they may lack what reached the server since the backup.
    void restored();
    // The database was closed for a restore and its files may have changed (also when
    // the restore failed after that point): whatever shows data must read it afresh.
    void dataReplaced();

private:
    QCoro::Task<> guarded(std::size_t index, QString path);
    QCoro::Task<> replaceData(QString path);

    AppDatabase &m_database;
    BackupService &m_backup;
    template <typename F>
    struct Owned {
        const void *owner = nullptr;
        F function;
    };
    std::vector<Owned<Guard>> m_guards;
    Owned<Hook> m_onOwnerChanged;
};

} // namespace kelmor
