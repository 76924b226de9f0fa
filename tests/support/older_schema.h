#pragma once

#include <QString>

namespace kelmor::test {

// Writes a database file as the application of schema `version` (1 to 29) left it:
// the tables that existed then, each with the columns it had then, no rows, no indexes,
// the version in the header and the write-ahead log on. What each version holds is
// written out here from the history of the schema, independently of the upgrade code.
void writeOlderDatabase(const QString &path, int version);

} // namespace kelmor::test
