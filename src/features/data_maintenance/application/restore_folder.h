#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace kelmor {

// The folder a restore unpacks its archive into: "kelmor_restore_<random>" in the system's
// temporary folder, with a lock file beside it ("<folder>.lock") that the restore holds
// locked (flock, which the system lets go when the process ends, however it ends) until
// the folder is gone. The lock file is made and locked before the folder is made and goes
// after it, so a folder without a lock file, or whose lock no process holds, is what a
// restore killed on its way left behind.
class RestoreFolder {
public:
    // Throws std::runtime_error when no folder can be made.
    RestoreFolder();
    ~RestoreFolder();
    RestoreFolder(const RestoreFolder &) = delete;
    RestoreFolder &operator=(const RestoreFolder &) = delete;

    QString path() const { return m_path; }
    // Removes the folder and then its lock; the destructor does it too.
    void remove();

private:
    QString m_path;
    std::unique_ptr<QFile> m_lock;
};

// Removes the restore folders of the system's temporary folder that no running restore
// holds (of this process or another), with their locks. Blocks on the file system; never
// throws.
void removeStaleRestoreFolders();

} // namespace kelmor
