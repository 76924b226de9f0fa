#include "core/database/pre_migration_backup.h"

#include "core/database/database_files.h"
#include "core/database/schema.h"

#include <QFileInfo>

namespace kelmor {

QString preMigrationCopyPath(const QString &databasePath)
{
    return databasePath + QLatin1String(kPreMigrationSuffix);
}

void backupBeforeMigration(const QString &databasePath)
{
    try {
        const std::optional<qint64> version = onDiskUserVersion(databasePath);
        if (!version || *version < 1 || *version >= kSchemaVersion)
            return;
        replaceDatabaseFiles(preMigrationCopyPath(databasePath), databasePath);
    } catch (...) {
        // The open goes on without a copy.
    }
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
