#pragma once

#include <QDateTime>
#include <QString>

namespace kelmor {

// A byte count for display: "1023 B", "1.5 KB", "1.0 MB" (one decimal, a
// point as separator, 1024 as the step).
QString formatBytes(qint64 bytes);

// A time as "yyyy-MM-dd HH:mm:ss.zzz" in local time: for the error journal, where the
// exact moment matters.
QString standardDateTimeText(const QDateTime &time);

// A time as a person reads it on a screen, "dd.MM.yyyy HH:mm" in local time: when a
// document was last changed.
QString dateTimeText(const QDateTime &time);

} // namespace kelmor
