#include "core/common/local_time.h"

#include <QMutex>
#include <QTimeZone>

namespace kelmor {
namespace {

QMutex clockMutex;
std::function<QDateTime()> clockOverride;

} // namespace

QDateTime localNow()
{
    QMutexLocker lock(&clockMutex);
    if (clockOverride)
        return clockOverride();
    return QDateTime::currentDateTime();
}

void setClockOverride(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clockMutex);
    clockOverride = std::move(clock);
}

void clearClockOverride()
{
    setClockOverride({});
}

QString toLocalIso(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString localIsoNow()
{
    return toLocalIso(localNow());
}

QDateTime parseIsoDateTime(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Qt reads at most milliseconds; cut a longer fraction (microseconds) down to three digits.
    const int dot = trimmed.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        int end = dot + 1;
        while (end < trimmed.size() && trimmed.at(end).isDigit())
            ++end;
        if (end - dot - 1 > 3)
            trimmed.remove(dot + 4, end - dot - 4);
    }
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    return parsed;
}

} // namespace kelmor
