#pragma once

#include <QList>
#include <QString>

namespace kelmor {

// The numeric parts of a version text: build metadata after the first "+" is dropped, the
// rest split at "."; each part counts by its first run of digits, 0 when it has none or
// the run does not fit a 64-bit integer ("1.2.3-beta+7" gives 1, 2, 3).
QList<qint64> versionSegments(const QString &version);

// Negative when `left` is older than `right`, 0 when they are equal, positive when it
// is newer: the difference of the first numeric parts that differ, a missing part
// counting 0 (1.2 equals 1.2.0, 1.10 is newer than 1.9).
qint64 compareVersions(const QString &left, const QString &right);

} // namespace kelmor
