#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_display_names.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/domain/work_order_lines.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// One document and everything its overview, its work-order overview and its preview
// show, read at one moment in one call on the database worker.
struct DocumentSnapshot {
    DocumentRecord record;
    QList<Defect> defects;
    QList<InspectionStage> stages;
    QList<Signature> signatures; // live, in creation order
    QList<WorkOrderOperation> operations;
    QList<WorkOrderCostLine> costLines;
    QList<WorkOrderMaterial> materials;
    QList<WorkOrderPeriod> periods;
    DocumentDisplayNames displayNames;
    int generalPhotoCount = 0; // photographs bound to no defect and no stage
    QHash<QString, int> defectPhotoCounts;
    QHash<QString, int> stagePhotoCounts;
    QList<GeneratedFile> pdfFiles; // newest first
    // The document it was created from; none also when that one is gone.
    std::optional<DocumentRecord> parentDocument;

    BlockCounts blockCounts() const;
    // The blocks shown as cards and counted in the readiness, in order
    // (`documentCardBlocks`).
    QList<DocumentBlock> blocks() const;
    // By the rules of the document's type: `workOrderBlockStatus` and
    // `workOrderBlockSummary` for work orders and work completion acts, `blockStatus` and
    // `blockSummary` for the others. Every screen that shows a document's blocks or its
    // readiness asks here, so they all agree.
    BlockStatus blockStatus(DocumentBlock block) const;
    QString blockSummary(const Translate &translate, DocumentBlock block) const;
    // How many of `blocks()` are completed.
    int completedBlockCount() const;
};

// No live document has the id.
class DocumentNotFoundError : public std::runtime_error {
public:
    DocumentNotFoundError() : std::runtime_error("Document not found") {}
};

// Whether a read first creates the document's missing default signature slots, the
// executor's and the customer's (for work orders and work completion acts the service
// mechanic and the responsible person, for the other types the employee and the
// responsible person), in a transaction of their own inside the read's call.
enum class SignatureSlots {
    AsStored,
    CompleteForWorkOrders, // only for work orders and work completion acts
    Complete,
};

// Reads document snapshots: the document, its child rows, its line items, its
// signatures, the names of its company, client and machine, its photograph counts, its
// PDF files and its parent, all in one closure on the database worker.
class DocumentSnapshotReader {
public:
    explicit DocumentSnapshotReader(AppDatabase &database);

    // Throws DocumentNotFoundError when the document is not live; read failures pass on.
    QCoro::Task<DocumentSnapshot> read(QString documentId, SignatureSlots signatureSlots);

private:
    AppDatabase &m_database;
};

// Marks the document edited (DocumentRepository::touch) only when it changed since it
// was read with `updatedAtWhenOpened`: a look at an unchanged document must not make
// its PDF outdated. Every edit already touches the document when it is written. Answers
// whether it touched; a document that is no longer live is left alone.
QCoro::Task<bool> touchIfChangedSince(DocumentRepository *documents, QString documentId, QDateTime updatedAtWhenOpened);

} // namespace kelmor
