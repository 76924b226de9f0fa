/*
 * Turns the age of a time into a short text, trying the units from the smallest up so that the
 * first that fits wins.
 */
#include "features/dashboard/application/relative_time.h"

namespace kelmor {

namespace {

QString withUnitCount(const Translate &translate, const char *key, qint64 count)
{
    return translate(QString::fromLatin1(key)).replace(QStringLiteral("{count}"), QString::number(count));
}

} // namespace

QString relativeTime(const Translate &translate, const QDateTime &time, const QDateTime &now)
{
    // Negative for a future time, which the first test below catches.
    const qint64 age = time.msecsTo(now);
    const qint64 minutes = age / 60'000;
    if (minutes < 1)
        return translate(QStringLiteral("timeJustNow"));
    if (minutes < 60)
        return withUnitCount(translate, "timeMinutesAgo", minutes);
    const qint64 hours = age / 3'600'000;
    if (hours < 24)
        return withUnitCount(translate, "timeHoursAgo", hours);
    // At least 24 hours here: 47 hours divide to 1, 48 hours to 2 and get the date.
    if (age / 86'400'000 == 1)
        return translate(QStringLiteral("timeYesterday"));
    return time.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace kelmor
