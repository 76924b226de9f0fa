#pragma once

#include <QString>

#include <functional>

namespace kelmor {

// The copy of the database file, and of its side files, taken before a file of an older
// schema is upgraded: path + ".pre_migration" + the side file's suffix.
inline constexpr auto kPreMigrationSuffix = ".pre_migration";

QString preMigrationCopyPath(const QString &databasePath);

class SqlConnection;

// Copies the database file and its log aside, replacing an older copy. The caller holds
// the file's write lock on `connection` (nothing may commit while the files are copied)
// and has read a stored version of 1 to 29 through it. The files are read through the
// connection's own handles, so that the lock stays held. The shared-memory index is never
// copied (the engine rebuilds it), nor an empty log. Never fails: a copy that cannot be
// made leaves the older copy in place.
void copyBeforeMigration(SqlConnection &connection, const QString &databasePath);
// A test seam: `hook` runs on the database worker right after the copy was taken, while
// the write lock is held. The application sets none; an empty hook removes it.
void setAfterCopyHook(std::function<void()> hook);

// A test seam: `hook` runs on the database worker right after an upgrade was committed,
// before anything else of the open, standing for a crash at that moment. The application
// sets none; an empty hook removes it.
void setAfterUpgradeHook(std::function<void()> hook);
void runAfterUpgradeHook();

// Whether the copy of the database file itself exists; false on any failure.
bool hasPreMigrationCopy(const QString &databasePath);

// Puts the copies back in place of the database's files (see replaceDatabaseFiles): false
// when there is no copy or anything failed, and then the database's files are as they
// were. The connection to the file must be closed.
bool restorePreMigrationCopy(const QString &databasePath);

} // namespace kelmor
