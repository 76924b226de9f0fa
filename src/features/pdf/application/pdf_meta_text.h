#pragma once

#include "core/common/display_text.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/translate.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kelmor {

// The detail lines of the PDF card, joined by "\n": when the PDF was generated (the
// newest actual file, else the document's PDF time) and the size of the document's PDF
// file when it exists. Empty when neither is known.
QString pdfMetaText(const Translate &translate, const DocumentRecord &document, const QList<GeneratedFile> &files);

} // namespace kelmor
