#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/translate.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kelmor {

// A byte count as the PDF card shows it: "1023 B", "1.5 KB", "1.0 MB" (one decimal, a
// point as separator, 1024 as the step).
QString formatBytes(qint64 bytes);

// A time as "yyyy-MM-dd HH:mm:ss.zzz" in local time.
QString standardDateTimeText(const QDateTime &time);

// The detail lines of the PDF card, joined by "\n": when the PDF was generated (the
// newest actual file, else the document's PDF time) and the size of the document's PDF
// file when it exists. Empty when neither is known.
QString pdfMetaText(const Translate &translate, const DocumentRecord &document, const QList<GeneratedFile> &files);

} // namespace kelmor
