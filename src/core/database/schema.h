#pragma once

namespace kelmor {

class SqlConnection;

inline constexpr int kSchemaVersion = 30;

// Creates every table of a new file, seeds it and builds the indexes. Runs inside the
// open's exclusive transaction.
void createSchema(SqlConnection &connection);

// The verification pass of every open: adds what is missing of the later tables, the
// column groups, the synchronisation columns, the built-in seed rows and the indexes.
// Each step is idempotent; the caller runs the pass in one write transaction, so a step's
// read of what exists and what it adds are one unit against other processes.
void verifySchema(SqlConnection &connection);

} // namespace kelmor
