#pragma once

#include "features/documents/domain/document_type.h"
#include "features/documents/domain/translate.h"

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The blocks a document is edited in. The stored and path form of a block is its
// camel-case name ("workOrderMainInfo").
enum class DocumentBlock {
    Company,
    Client,
    ResponsiblePerson,
    Employee,
    InspectionBasis,
    InspectionLocation,
    Equipment,
    RepairObject,
    Photos,
    Defects,
    Stages,
    Conclusion,
    Agreement,
    WorkOrderMainInfo,
    WorkOrderCustomer,
    WorkOrderOwner,
    WorkOrderExecutor,
    WorkOrderMachine,
    WorkOrderClientInfo,
    WorkOrderOperations,
    WorkOrderCost,
    WorkOrderMaterials,
    WorkOrderPeriods,
    WorkOrderNote,
    Signatures,
};

const QList<DocumentBlock> &allDocumentBlocks();
QString documentBlockStorage(DocumentBlock block);
// The block whose name equals `text` exactly; anything else gives InspectionBasis.
DocumentBlock documentBlockFromStorage(const std::optional<QString> &text);

// The blocks a document type shows, in order. Every call returns a new list.
QList<DocumentBlock> blocksForType(DocumentType type);

class DocumentBlockLabels {
public:
    DocumentBlockLabels() = delete;
    // Localisation key of a block's title; some titles depend on the document type.
    static QString labelKey(DocumentBlock block, DocumentType documentType);
    static QString label(DocumentBlock block, const Translate &translate, DocumentType documentType);
};

// How far a block is filled in.
enum class BlockStatus { NotStarted, Partial, Completed, Warning };

const QList<BlockStatus> &allBlockStatuses();
// "notStarted", "partial", "completed", "warning".
QString blockStatusLabelKey(BlockStatus status);

} // namespace kelmor
