#pragma once

#include <QString>
#include <QStringList>

namespace kelmor {

// "/documents/{id}" followed by each segment ("/" and the segment, percent-encoded) and,
// with `fromPreview`, "?from=preview": the links between a document's list screens and
// their editors, which keep the way back to the preview.
QString documentChildRoute(const QString &documentId, const QStringList &segments, bool fromPreview);

} // namespace kelmor
