#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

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

// Gives the next number of the type for the local year of `time` and stores its counter.
// The number is past the stored counter and past every number of that type and year that
// `documents` holds, in any row (deleted, typed in by hand, received from another device,
// or written by an earlier version), so no number this device holds is given again. The
// counter never goes back. A text of another shape moves nothing.
QString takeNextDocumentNumber(SqlConnection &connection, const QString &typeKey, const QDateTime &time);

// The last counter the database has reached per type and year, for every type and year
// that has a stored counter or a number in `documents`: the higher of the two, as
// takeNextDocumentNumber weighs them. A restore reads them from the database it replaces.
QList<DocumentNumberParts> reachedDocumentCounters(SqlConnection &connection);

// Raises each type and year's stored counter to at least the counter given for it; a
// higher one stays as it is.
void raiseDocumentCounters(SqlConnection &connection, const QList<DocumentNumberParts> &reached, const QDateTime &time);

} // namespace kelmor
