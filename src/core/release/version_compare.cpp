/*
 * Orders dotted version texts by reducing each to a list of integers and comparing these from the
 * left.
 */
#include "core/release/version_compare.h"

#include <QRegularExpression>

namespace kelmor {

QList<qint64> versionSegments(const QString &version)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QString release = version.trimmed().section(QLatin1Char('+'), 0, 0);
    QList<qint64> segments;
    // Empty parts are kept, so positions hold: "1..3" gives 1, 0, 3, and an empty text gives a
    // single 0.
    for (const QString &part : release.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch match = digits.match(part);
        bool fits = false;
        const qint64 value = match.hasMatch() ? match.captured().toLongLong(&fits) : 0;
        segments.append(fits ? value : 0);
    }
    return segments;
}

qint64 compareVersions(const QString &left, const QString &right)
{
    const QList<qint64> a = versionSegments(left);
    const QList<qint64> b = versionSegments(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter list is padded with 0: "1.2" against "1.2.1" compares 1, 2, 0 with 1, 2, 1
        // and returns -1.
        const qint64 x = a.value(i, 0);
        const qint64 y = b.value(i, 0);
        // Both are at least 0, so the difference cannot overflow.
        if (x != y)
            return x - y;
    }
    return 0;
}

} // namespace kelmor
