#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/translate.h"
#include "features/documents/domain/work_order_lines.h"

#include <QList>

#include <QCoro/QCoroTask>

namespace kelmor {

struct DocumentProviders;

// What the overview of a work order or work completion act shows, read at one moment.
struct WorkOrderOverview {
    DocumentRecord record;
    QList<WorkOrderOperation> operations;
    QList<WorkOrderCostLine> costLines;
    QList<WorkOrderMaterial> materials;
    QList<WorkOrderPeriod> periods;
    QList<Signature> signatures; // live, in creation order
    int generalPhotoCount = 0;   // photographs bound to no defect and no stage
};

// Reads the document, its four kinds of lines, its signatures (creating the executor's
// and the customer's rows when the document has none of that party) and its general
// photographs, one after another. Throws DocumentNotFoundError for no live document.
QCoro::Task<WorkOrderOverview> loadWorkOrderOverview(DocumentProviders *documents, QString documentId);

// The status of a block on this overview. As `blockStatus`, except that one general
// photograph completes the photographs, and the signatures are completed by two rows with
// an image (fewer is a warning).
BlockStatus workOrderBlockStatus(DocumentBlock block, const WorkOrderOverview &data);

// The line under a block's title; stored texts as they are. Empty for a machine without
// any of brand, model and number (the card then shows no line).
QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const WorkOrderOverview &data);

} // namespace kelmor
