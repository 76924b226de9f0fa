#include "core/database/pre_migration_backup.h"

#include "core/database/database_files.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace kelmor {
namespace {

std::mutex afterUpgradeHookMutex;
std::function<void()> afterUpgradeHook;

} // namespace

QString preMigrationCopyPath(const QString &databasePath)
{
    return databasePath + QLatin1String(kPreMigrationSuffix);
}

void copyBeforeMigration(const QString &databasePath)
{
    try {
        const QString copy = preMigrationCopyPath(databasePath);
        if (!replaceDatabaseFiles(copy, databasePath))
            return;
        // The open connection made the index and perhaps an empty log: neither holds data.
        QFile::remove(copy + QStringLiteral("-shm"));
        if (QFileInfo(copy + QStringLiteral("-wal")).size() == 0)
            QFile::remove(copy + QStringLiteral("-wal"));
    } catch (...) {
        // The open goes on without a copy.
    }
}

void setAfterUpgradeHook(std::function<void()> hook)
{
    const std::lock_guard lock(afterUpgradeHookMutex);
    afterUpgradeHook = std::move(hook);
}

void runAfterUpgradeHook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(afterUpgradeHookMutex);
        hook = afterUpgradeHook;
    }
    if (hook)
        hook();
}

bool hasPreMigrationCopy(const QString &databasePath)
{
    try {
        return QFileInfo(preMigrationCopyPath(databasePath)).isFile();
    } catch (...) {
        return false;
    }
}

bool restorePreMigrationCopy(const QString &databasePath)
{
    try {
        if (!hasPreMigrationCopy(databasePath))
            return false;
        return replaceDatabaseFiles(databasePath, preMigrationCopyPath(databasePath));
    } catch (...) {
        return false;
    }
}

} // namespace kelmor
