#pragma once

#include <QString>

namespace kelmor {

// The copy of the database file, and of its side files, taken before a file of an older
// schema is upgraded: path + ".pre_migration" + the side file's suffix.
inline constexpr auto kPreMigrationSuffix = ".pre_migration";

QString preMigrationCopyPath(const QString &databasePath);

// Takes the copy when the file's stored version is 1 to 29, before the engine opens it:
// the set of copies then mirrors the set of files. Anything else leaves an older copy
// as it is. Never fails: a copy that cannot be made leaves the older copy in place.
void backupBeforeMigration(const QString &databasePath);

// Whether the copy of the database file itself exists; false on any failure.
bool hasPreMigrationCopy(const QString &databasePath);

// Puts the copies back in place of the database's files (see replaceDatabaseFiles): false
// when there is no copy or anything failed, and then the database's files are as they
// were. The connection to the file must be closed.
bool restorePreMigrationCopy(const QString &databasePath);

} // namespace kelmor
