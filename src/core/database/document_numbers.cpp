#include "core/database/document_numbers.h"

#include "core/common/local_time.h"
#include "core/database/sql_connection.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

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

// The counter's digits: six at least, as the format pads it, and at most the nineteen of
// the largest counter there is.
constexpr int kFewestCounterDigits = 6;
constexpr int kMostCounterDigits = 19;

// The highest counter of a number of the type and year that `documents` holds, 0 when it
// holds none. Of two such numbers the longer has the larger counter, and of two of one
// length the later text, so the index on the numbers' lengths and texts
// (`idx_documents_number`) is looked up once per length, longest first, from the top of
// the range the numbers' head opens. A text there that is not a number of the format
// ("DV-2026-00000a") is passed over, the one below it looked up.
qint64 highestHeldCounter(SqlConnection &connection, const QString &typeKey, int year)
{
    static const QString kHighestOfLength = QStringLiteral(
        "SELECT document_number FROM documents WHERE length(document_number) = ? AND document_number > ? "
        "AND document_number < ? ORDER BY document_number DESC LIMIT 1");
    if (documentNumberPrefix(typeKey).isEmpty())
        return 0;
    // "DV-2026-": every number of the type and year starts so, and sorts below "DV-2026.".
    const QString head = formatDocumentNumber({typeKey, year, 0}).chopped(kFewestCounterDigits);
    const QString afterHead = head.chopped(1) + QLatin1Char('.');
    for (int digits = kMostCounterDigits; digits >= kFewestCounterDigits; --digits) {
        QString below = afterHead;
        for (;;) {
            const QVariant found = connection.scalar(kHighestOfLength, {head.size() + digits, head, below});
            if (!found.isValid())
                break;
            below = found.toString();
            const std::optional<DocumentNumberParts> parts = parseDocumentNumber(below);
            // A counter with no next one could never be passed.
            if (parts && parts->counter < std::numeric_limits<qint64>::max())
                return parts->counter;
        }
    }
    return 0;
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
    const qint64 counter =
        std::max(last.isValid() ? last.toLongLong() : 0, highestHeldCounter(connection, typeKey, year)) + 1;
    connection.execute(QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                                      "VALUES (?, ?, ?, ?) ON CONFLICT(document_type, year) DO UPDATE SET "
                                      "last_number = excluded.last_number, updated_at = excluded.updated_at"),
                       {typeKey, year, counter, toLocalIso(time)});
    return formatDocumentNumber({typeKey, year, counter});
}

QList<DocumentNumberParts> reachedDocumentCounters(SqlConnection &connection)
{
    // Each type and year with its stored counter, 0 where it has only numbers.
    std::map<std::pair<QString, int>, qint64> counters;
    for (const SqlRow &row :
         connection.query(QStringLiteral("SELECT document_type, year, last_number FROM document_counters"))) {
        counters[{row.text(QStringLiteral("document_type")), row.value(QStringLiteral("year")).toInt()}] =
            row.value(QStringLiteral("last_number")).toLongLong();
    }
    // A number is read here only for its type and year: the highest of them is the one the
    // index look-up finds, by the rule every new number follows.
    connection.forEachRow(
        QStringLiteral("SELECT DISTINCT document_number FROM documents WHERE document_number IS NOT NULL"), {},
        [&counters](const SqlRowView &row) {
            const std::optional<DocumentNumberParts> parts = parseDocumentNumber(row.value(0).toString());
            if (parts)
                counters.try_emplace({parts->typeKey, parts->year}, 0);
        });
    QList<DocumentNumberParts> reached;
    for (const auto &[typeYear, stored] : counters) {
        const auto &[typeKey, year] = typeYear;
        const qint64 counter = std::max(stored, highestHeldCounter(connection, typeKey, year));
        if (counter > 0)
            reached.append({typeKey, year, counter});
    }
    return reached;
}

void raiseDocumentCounters(SqlConnection &connection, const QList<DocumentNumberParts> &reached, const QDateTime &time)
{
    const QString now = toLocalIso(time);
    for (const DocumentNumberParts &parts : reached) {
        connection.execute(
            QStringLiteral("INSERT INTO document_counters (document_type, year, last_number, updated_at) "
                           "VALUES (?, ?, ?, ?) ON CONFLICT(document_type, year) DO UPDATE SET "
                           "last_number = excluded.last_number, updated_at = excluded.updated_at "
                           "WHERE excluded.last_number > document_counters.last_number"),
            {parts.typeKey, parts.year, parts.counter, now});
    }
}

} // namespace kelmor
