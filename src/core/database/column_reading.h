#pragma once

#include "core/database/column_map.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelmor {

// Typed reads of a stored row, shared by the records of documents and their child rows.
// Each throws RecordReadError when the value is present but of the wrong kind, and the
// "required" forms also when it is absent (NULL or no such column).
namespace columns {

std::optional<QString> optionalText(const ColumnMap &row, const QString &column);
QString requiredText(const ColumnMap &row, const QString &column);
// Absent gives `fallback`.
QString textOr(const ColumnMap &row, const QString &column, const QString &fallback);

std::optional<qint64> optionalInteger(const ColumnMap &row, const QString &column);
qint64 requiredInteger(const ColumnMap &row, const QString &column);

// Any ISO-8601 date-time text; a text that is not one throws.
std::optional<QDateTime> optionalTime(const ColumnMap &row, const QString &column);
QDateTime requiredTime(const ColumnMap &row, const QString &column);

// True only for the integer 1; any other value, of any kind, is false.
bool flag(const ColumnMap &row, const QString &column);

// Values for a column map: NULL for an absent optional, ISO text for a time.
QVariant nullable(const std::optional<QString> &text);
QVariant nullable(const std::optional<qint64> &number);
QVariant timeValue(const QDateTime &time);
QVariant timeValue(const std::optional<QDateTime> &time);

} // namespace columns
} // namespace kelmor
