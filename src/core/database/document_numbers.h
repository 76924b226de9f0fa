#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>

namespace kelmor {

class SqlConnection;

// Document numbers, "DV-2025-000007": the prefix of the document's type, "-", the year,
// "-", the type's yearly counter padded with "0" to six digits (a larger counter keeps all
// its digits). Types are named by their stored string, as `documents.document_type` and
// `document_counters.document_type` hold them. The counters live in `document_counters`,
// one row per type and year, on this device only: they are never synchronised.
struct DocumentNumberParts {
    QString typeKey;
    int year = 0;
    qint64 counter = 0;
};

// "DV", "IA", "WO" or "WCA" for the four stored types; empty for any other text.
QString documentNumberPrefix(const QString &typeKey);

QString formatDocumentNumber(const DocumentNumberParts &parts);

// The parts of a number written exactly as formatDocumentNumber writes one; none for any
// other text ("IA-7", "DV-2025-7", "DEMO-DV-2026-001", a prefix of no type).
std::optional<DocumentNumberParts> parseDocumentNumber(QStringView text);

// Raises the counter of the type for the local year of `time` by one (from 0 when the year
// has none yet) and gives the number it makes.
QString takeNextDocumentNumber(SqlConnection &connection, const QString &typeKey, const QDateTime &time);

// The numbers of documents received from other devices of the company, kept as the highest
// counter of each type and year, so that the counters can be moved past them: a number
// this device has seen is never given here again.
class ReceivedDocumentNumbers {
public:
    // Notes a document's number; a number of another shape is passed over.
    void add(QStringView number);
    void clear() { m_highest.clear(); }

    // Moves each type's counter of a year that stands below the highest number noted for
    // it up to that number, so the next document of that type and year takes the one after
    // it; a counter already there or further stays. One statement per type and year.
    void moveCountersPast(SqlConnection &connection) const;

private:
    std::map<std::pair<QString, int>, qint64> m_highest;
};

} // namespace kelmor
