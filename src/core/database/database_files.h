#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelmor {

// The suffixes of a database's files: the file itself, its write-ahead log, its
// shared-memory index and its rollback journal, in the order they are handled.
const QStringList &databaseFileSuffixes();

// The schema version stored in the header of the database file at `path` (the 4-byte
// big-endian integer at byte 60), read without the SQLite engine: none when no file
// exists, 0 when the file is shorter than 64 bytes. Throws DatabaseException when the
// file exists but cannot be read.
std::optional<qint64> onDiskUserVersion(const QString &path);

// Whether the file at `path` begins with the header of a SQLite database.
bool hasSqliteHeader(const QString &path);

// Makes the files at `target` + suffix copies of those at `source` + suffix: the set at
// `target` ends up mirroring the set at `source`, side files that `source` lacks are
// removed. The copies are written under temporary names first; then the side files at
// `target` are moved aside and the copies are renamed into place, the file first, which
// replaces the old file in one rename. So a copied file never sits next to the other
// set's log, a process killed on the way leaves a whole file at `target` (the old or the
// new one), and any failure puts back the files at `target` as they were and returns
// false. False when `source` has no file. Nothing may hold `target` open.
bool replaceDatabaseFiles(const QString &target, const QString &source);

// Where a file of the set for `target` is written before it is put in place.
QString stagedDatabaseFilePath(const QString &target, const QString &suffix);
// The second half of replaceDatabaseFiles, for files already written to their staged
// paths: the set of `stagedSuffixes` (the file itself among them) replaces the set at
// `target`. The staged files are gone afterwards, put in place or removed.
bool placeStagedDatabaseFiles(const QString &target, const QStringList &stagedSuffixes);

} // namespace kelmor
