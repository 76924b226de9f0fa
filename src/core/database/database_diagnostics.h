#pragma once

#include <QString>

namespace kelmor {

class SqlConnection;

// The six-line self-check of an open database: integrity, user_version, foreign_keys,
// tables, documents_columns and a write probe that leaves nothing behind. A failing
// probe becomes "<name> ERROR: <text>"; the report itself never fails.
QString buildDiagnosticsReport(SqlConnection &connection);

} // namespace kelmor
