#include "core/common/display_text.h"

namespace kelmor {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double kilobytes = double(bytes) / 1024.0;
    if (kilobytes >= 1024.0)
        return QString::number(kilobytes / 1024.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(kilobytes, 'f', 1) + QStringLiteral(" KB");
}

QString standardDateTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dateTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

} // namespace kelmor
