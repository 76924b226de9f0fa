#pragma once

#include "core/database/sql_connection.h"

#include <QString>

#include <optional>

namespace kelmor {

// The start of 1970: the stamp of a row that carries no time, older than any that does.
extern const QString kEpochStamp;

// Whether an incoming time stamp beats the local one: a missing or empty local stamp
// always loses, an empty incoming one never wins; date-times compare as instants
// (no zone: local time, "Z": UTC), anything else by code units. Equal never wins.
bool incomingWins(const std::optional<QString> &local, const QString &incoming);

// The time stamp a row travels with: the later of `updated_at` and `deleted_at`, else
// `created_at`, else the start of 1970. A delete after the last edit carries it forward.
QString timestampOf(const SqlRow &row);
// The same from the texts of those columns; a null or empty text stands for a missing one.
QString effectiveStamp(const QString &updated, const QString &deleted, const QString &created);

} // namespace kelmor
