#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/work_order_lines.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class PdfLifecycleService;
struct DocumentProviders;

// Everything the preview of one document shows, read at one moment.
struct PreviewState {
    DocumentRecord document;
    QList<Defect> defects;
    QList<InspectionStage> stages;
    QList<Signature> signatures;
    QList<WorkOrderOperation> operations;
    int costLineCount = 0;
    int materialCount = 0;
    QList<WorkOrderPeriod> periods;
    DocumentDisplayNames displayNames;
    int generalPhotoCount = 0; // photographs bound to no defect and no stage
    QHash<QString, int> defectPhotoCounts;
    QHash<QString, int> stagePhotoCounts;
    QList<GeneratedFile> pdfFiles; // newest first
    std::optional<DocumentRecord> parentDocument;

    // Whether the block is completed by the rules of the document's blocks.
    bool isCompleted(DocumentBlock block) const;
    // How many of the type's blocks are completed.
    int completedBlockCount() const;
};

// Reads the document and what its preview shows, one step after another. Opening the
// preview makes sure the default signature slots exist: for work orders and work
// completion acts the mechanic's and the responsible person's, for the other types the
// employee's and the responsible person's. Throws DocumentNotFoundError when the document
// is not live; read failures pass on. A parent that no longer exists is left out.
QCoro::Task<PreviewState> loadPreviewState(DocumentProviders *documents, PdfLifecycleService *pdfs, QString documentId);

} // namespace kelmor
