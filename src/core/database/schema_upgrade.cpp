#include "core/database/schema_upgrade.h"

#include "core/database/database_exception.h"

namespace kelmor {

void backupBeforeMigration(const QString &databasePath)
{
    // Nothing to copy yet: no file of an older schema can be upgraded (see upgradeSchema).
    Q_UNUSED(databasePath);
}

void upgradeSchema(SqlConnection &connection, int fromVersion, int toVersion)
{
    Q_UNUSED(connection);
    // Files of schema versions before the current one cannot be upgraded by this build.
    // Failing here rolls the open's transaction back and leaves the file untouched.
    throw DatabaseException(
        QStringLiteral("Upgrading the database from schema version %1 to %2 is not supported").arg(fromVersion).arg(toVersion));
}

} // namespace kelmor
