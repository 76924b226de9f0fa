#pragma once

#include <QString>

namespace kelmor {

class SqlConnection;

// Copies a database file of an older schema (and its side files) aside before it is
// upgraded. Never fails the open.
void backupBeforeMigration(const QString &databasePath);

// Upgrades a file from `fromVersion` (1 to 29) to `toVersion` inside the open's
// exclusive transaction. Throws when the step cannot be made.
void upgradeSchema(SqlConnection &connection, int fromVersion, int toVersion);

} // namespace kelmor
