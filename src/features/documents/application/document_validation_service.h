#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/work_order_lines.h"

#include <QList>

namespace kelmor {

// One block a document still misses.
struct DocumentValidationIssue {
    DocumentBlock block;
    bool operator==(const DocumentValidationIssue &other) const = default;
};

// The blocks a document misses before its PDF, required and recommended, each in rule order.
struct DocumentValidationResult {
    QList<DocumentValidationIssue> required;
    QList<DocumentValidationIssue> recommended;

    bool canGeneratePdf() const { return required.isEmpty(); }
};

// Tells which blocks a document still misses. The lists are the document's live child
// rows as the caller read them from their repositories; lists of blocks the type does not
// use are not looked at.
class DocumentValidationService {
public:
    DocumentValidationResult validate(const DocumentRecord &document, const QList<Defect> &defects,
                                      const QList<Signature> &signatures, const QList<InspectionStage> &stages,
                                      const QList<WorkOrderOperation> &operations,
                                      const QList<WorkOrderPeriod> &periods) const;
};

} // namespace kelmor
