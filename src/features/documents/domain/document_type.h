#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The four kinds of document. The order is the order in which types are listed.
enum class DocumentType { DefectReport, InspectionAct, WorkOrder, WorkCompletionAct };

const QList<DocumentType> &allDocumentTypes();
// The value of `documents.document_type` and `document_counters.document_type`.
QString documentTypeStorage(DocumentType type);
// The type whose stored string equals `text` exactly; anything else gives DefectReport.
DocumentType documentTypeFromStorage(const std::optional<QString> &text);
// Localisation key of the type's title.
QString documentTypeTitleKey(DocumentType type);
// Work orders and work completion acts share their blocks, columns and line items.
bool isWorkOrderFamily(DocumentType type);

} // namespace kelmor
