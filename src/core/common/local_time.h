#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace kelmor {

// The clock of the application. Tests may replace it; everything that stamps a
// time asks here so that stored times can be pinned in tests.
QDateTime localNow();
void setClockOverride(std::function<QDateTime()> clock);
void clearClockOverride();

// Local ISO-8601 text without a zone: "yyyy-MM-ddTHH:mm:ss.zzz".
QString toLocalIso(const QDateTime &time);
QString localIsoNow();

// Reads any ISO-8601 date-time (with or without zone, with or without fraction).
// Returns an invalid QDateTime when the text is not one.
QDateTime parseIsoDateTime(const QString &text);

} // namespace kelmor
