#include "features/data_maintenance/application/restore_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

#include <sys/file.h>

namespace kelmor {
namespace {

constexpr auto kRestoreFolderPrefix = "kelmor_restore_";
constexpr auto kLockSuffix = ".lock";
constexpr int kNameAttempts = 64;
// A lock file without its folder is left this long: its restore may be between making
// the lock and locking it.
constexpr qint64 kUnlockedLockAgeSeconds = 60;

QString lockPathOf(const QString &folder)
{
    return folder + QLatin1String(kLockSuffix);
}

// The lock file opened and locked, none when it is locked already (or cannot be opened).
std::unique_ptr<QFile> lockedFile(const QString &path, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(mode))
        return nullptr;
    if (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
        return nullptr;
    return file;
}

} // namespace

RestoreFolder::RestoreFolder()
{
    const QDir temporary(QDir::tempPath());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = QLatin1String(kRestoreFolderPrefix)
                             + QString::number(QRandomGenerator::global()->generate64(), 36);
        const QString folder = temporary.filePath(name);
        std::unique_ptr<QFile> lock = lockedFile(lockPathOf(folder), QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!lock)
            continue;
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            lock->remove();
            continue;
        }
        m_path = folder;
        m_lock = std::move(lock);
        return;
    }
    throw std::runtime_error(
        QStringLiteral("Cannot create a temporary folder in %1").arg(temporary.path()).toStdString());
}

RestoreFolder::~RestoreFolder()
{
    remove();
}

void RestoreFolder::remove()
{
    if (!m_lock)
        return;
    QDir(m_path).removeRecursively();
    m_lock->remove(); // closes it, which lets the lock go
    m_lock.reset();
}

void removeStaleRestoreFolders()
{
    QDir temporary(QDir::tempPath());
    const QStringList filter{QLatin1String(kRestoreFolderPrefix) + QLatin1Char('*')};
    // A lock that no process holds is taken here; its folder goes, then the lock.
    for (const QString &name : temporary.entryList(filter, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.endsWith(QLatin1String(kLockSuffix)))
            continue;
        const QString path = temporary.filePath(name);
        std::unique_ptr<QFile> lock = lockedFile(path, QIODevice::ReadOnly);
        if (!lock)
            continue;
        const QString folder = path.chopped(int(qstrlen(kLockSuffix)));
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
        else if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < kUnlockedLockAgeSeconds)
            continue;
        QFile::remove(path);
    }
    // A folder without a lock file has no restore: a running one made its lock first.
    for (const QString &name : temporary.entryList(filter, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString folder = temporary.filePath(name);
        if (!QFileInfo::exists(lockPathOf(folder)))
            QDir(folder).removeRecursively();
    }
}

} // namespace kelmor
