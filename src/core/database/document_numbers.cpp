#include "core/database/document_numbers.h"

#include "core/common/local_time.h"
#include "core/database/sql_connection.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kelmor {
namespace {

struct TypePrefix {
    const char *typeKey;
    const char *prefix;
};

constexpr std::array<TypePrefix, 4> kPrefixes{{
    {"defect_report", "DV"},
    {"inspection_act", "IA"},
    {"work_order", "WO"},
    {"work_completion_act", "WCA"},
}};

QString typeKeyOfPrefix(QStringView prefix)
{
    for (const TypePrefix &entry : kPrefixes) {
        if (prefix == QLatin1String(entry.prefix))
            return QString::fromLatin1(entry.typeKey);
    }
    return QString();
}

} // namespace

QString documentNumberPrefix(const QString &typeKey)
{
    for (const TypePrefix &entry : kPrefixes) {
        if (typeKey == QLatin1String(entry.typeKey))
            return QString::fromLatin1(entry.prefix);
    }
    return QString();
}

QString formatDocumentNumber(const DocumentNumberParts &parts)
{
    return QStringLiteral("%1-%2-%3")
        .arg(documentNumberPrefix(parts.typeKey))
        .arg(parts.year)
        .arg(parts.counter, 6, 10, QLatin1Char('0'));
}

std::optional<DocumentNumberParts> parseDocumentNumber(QStringView text)
{
    const qsizetype first = text.indexOf(u'-');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'-', first + 1);
    if (second < 0)
        return std::nullopt;
    DocumentNumberParts parts;
    parts.typeKey = typeKeyOfPrefix(text.first(first));
    if (parts.typeKey.isEmpty())
        return std::nullopt;
    bool yearRead = false;
    bool counterRead = false;
    parts.year = text.sliced(first + 1, second - first - 1).toInt(&yearRead);
    parts.counter = text.sliced(second + 1).toLongLong(&counterRead);
    // Written back, the parts must give the text itself: no sign, spaces, missing or
    // surplus zeros, nor a third dash.
    if (!yearRead || !counterRead || formatDocumentNumber(parts) != text)
        return std::nullopt;
    return parts;
}

QString takeNextDocumentNumber(SqlConnection &connection, const QString &typeKey, const QDateTime &time)
{
    const int year = time.toLocalTime().date().year();
    const QVariant last = connection.scalar(
        QStringLiteral("SELECT last_number FROM document_counters WHERE document_type = ? AND year = ? LIMIT 1"),
        {typeKey, year});
    const qint64 counter = last.isValid() ? last.toLongLong() + 1 : 1;
    connection.execute(QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                                      "VALUES (?, ?, ?, ?) ON CONFLICT(document_type, year) DO UPDATE SET "
                                      "last_number = excluded.last_number, updated_at = excluded.updated_at"),
                       {typeKey, year, counter, toLocalIso(time)});
    return formatDocumentNumber({typeKey, year, counter});
}

void ReceivedDocumentNumbers::add(QStringView number)
{
    const std::optional<DocumentNumberParts> parts = parseDocumentNumber(number);
    // A counter with no next one could never be passed.
    if (!parts || parts->counter == std::numeric_limits<qint64>::max())
        return;
    qint64 &highest = m_highest[{parts->typeKey, parts->year}];
    highest = std::max(highest, parts->counter);
}

void ReceivedDocumentNumbers::moveCountersPast(SqlConnection &connection) const
{
    if (m_highest.empty())
        return;
    const QString now = localIsoNow();
    for (const auto &[typeAndYear, counter] : m_highest) {
        connection.execute(
            QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                           "VALUES (?, ?, ?, ?) ON CONFLICT(document_type, year) DO UPDATE SET "
                           "last_number = excluded.last_number, updated_at = excluded.updated_at "
                           "WHERE excluded.last_number > document_counters.last_number"),
            {typeAndYear.first, typeAndYear.second, counter, now});
    }
}

} // namespace kelmor
