#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// Workflow state of a document. New documents are drafts; producing a PDF makes them
// PdfGenerated, and any later edit ChangedAfterPdfGeneration. The other values arrive
// only with rows from other devices and are shown as stored.
enum class DocumentStatus {
    Draft,
    ReadyForReview,
    PdfGenerated,
    ChangedAfterPdfGeneration,
    Sent,
    WaitingForSync,
    Synced,
};

const QList<DocumentStatus> &allDocumentStatuses();
// The value of `documents.status`.
QString documentStatusStorageValue(DocumentStatus status);
// The status whose stored value equals `text` exactly; anything else gives Draft.
DocumentStatus documentStatusFromStorage(const std::optional<QString> &text);
// Localisation key of the status label ("statusDraft", ...).
QString documentStatusLabelKey(DocumentStatus status);

} // namespace kelmor
