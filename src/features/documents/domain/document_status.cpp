#include "features/documents/domain/document_status.h"

namespace kelmor {

const QList<DocumentStatus> &allDocumentStatuses()
{
    static const QList<DocumentStatus> statuses{DocumentStatus::Draft,        DocumentStatus::ReadyForReview,
                                                DocumentStatus::PdfGenerated, DocumentStatus::ChangedAfterPdfGeneration,
                                                DocumentStatus::Sent,         DocumentStatus::WaitingForSync,
                                                DocumentStatus::Synced};
    return statuses;
}

QString documentStatusStorageValue(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::Draft:
        break;
    case DocumentStatus::ReadyForReview:
        return QStringLiteral("ready_for_review");
    case DocumentStatus::PdfGenerated:
        return QStringLiteral("pdf_generated");
    case DocumentStatus::ChangedAfterPdfGeneration:
        return QStringLiteral("changed_after_pdf_generation");
    case DocumentStatus::Sent:
        return QStringLiteral("sent");
    case DocumentStatus::WaitingForSync:
        return QStringLiteral("waiting_for_sync");
    case DocumentStatus::Synced:
        return QStringLiteral("synced");
    }
    return QStringLiteral("draft");
}

DocumentStatus documentStatusFromStorage(const std::optional<QString> &text)
{
    if (text) {
        for (DocumentStatus status : allDocumentStatuses()) {
            if (*text == documentStatusStorageValue(status))
                return status;
        }
    }
    return DocumentStatus::Draft;
}

QString documentStatusLabelKey(DocumentStatus status)
{
    switch (status) {
    case DocumentStatus::Draft:
        break;
    case DocumentStatus::ReadyForReview:
        return QStringLiteral("statusReady");
    case DocumentStatus::PdfGenerated:
        return QStringLiteral("statusPdf");
    case DocumentStatus::ChangedAfterPdfGeneration:
        return QStringLiteral("changedAfterPdf");
    case DocumentStatus::Sent:
        return QStringLiteral("statusSent");
    case DocumentStatus::WaitingForSync:
        return QStringLiteral("statusWaitingForSync");
    case DocumentStatus::Synced:
        return QStringLiteral("statusSynced");
    }
    return QStringLiteral("statusDraft");
}

} // namespace kelmor
