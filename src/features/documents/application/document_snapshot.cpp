#include "features/documents/application/document_snapshot.h"

#include "core/database/app_database.h"
#include "features/documents/application/display_name_resolver.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/domain/document_type.h"

#include <algorithm>

namespace kelmor {

namespace {

bool completesSlots(SignatureSlots signatureSlots, DocumentType type)
{
    switch (signatureSlots) {
    case SignatureSlots::AsStored:
        return false;
    case SignatureSlots::CompleteForWorkOrders:
        return isWorkOrderFamily(type);
    case SignatureSlots::Complete:
        return true;
    }
    return false;
}

DocumentSnapshot readSnapshot(SqlConnection &c, const QString &documentId,
                              SignatureSlots signatureSlots)
{
    std::optional<DocumentRecord> record = DocumentRepository::byIdIn(c, documentId);
    if (!record)
        throw DocumentNotFoundError();
    DocumentSnapshot snapshot;
    snapshot.record = std::move(*record);
    const DocumentRecord &d = snapshot.record;

    if (completesSlots(signatureSlots, d.documentType)) {
        const SignatureDefaults defaults =
            isWorkOrderFamily(d.documentType) ? workOrderSignatureDefaults(d) : employeeSignatureDefaults(d);
        c.transaction([&] { SignatureRepository::ensureDefaultSignaturesIn(c, documentId, defaults); });
    }
    snapshot.signatures = SignatureRepository::listIn(c, documentId);
    snapshot.defects = DefectRepository::listIn(c, documentId);
    snapshot.stages = InspectionStageRepository::listIn(c, documentId);
    snapshot.operations = WorkOrderRepository::linesIn<WorkOrderOperation>(c, documentId);
    snapshot.costLines = WorkOrderRepository::linesIn<WorkOrderCostLine>(c, documentId);
    snapshot.materials = WorkOrderRepository::linesIn<WorkOrderMaterial>(c, documentId);
    snapshot.periods = WorkOrderRepository::linesIn<WorkOrderPeriod>(c, documentId);
    snapshot.displayNames = DisplayNameResolver::resolveIn(c, d);
    PhotoRepository::Counts photos = PhotoRepository::countsIn(c, documentId);
    snapshot.generalPhotoCount = photos.general;
    snapshot.defectPhotoCounts = std::move(photos.byDefect);
    snapshot.stagePhotoCounts = std::move(photos.byStage);
    snapshot.pdfFiles = DocumentRepository::pdfFilesIn(c, documentId);
    if (d.parentDocumentId && !d.parentDocumentId->isEmpty())
        snapshot.parentDocument = DocumentRepository::byIdIn(c, *d.parentDocumentId);
    return snapshot;
}

} // namespace

BlockCounts DocumentSnapshot::blockCounts() const
{
    return {.generalPhotoCount = generalPhotoCount,
            .workOrderCostCount = int(costLines.size()),
            .workOrderMaterialsCount = int(materials.size()),
            .workOrderOperationsCount = int(operations.size()),
            .workOrderPeriodsCount = int(periods.size())};
}

QList<DocumentBlock> DocumentSnapshot::blocks() const
{
    return documentCardBlocks(record);
}

BlockStatus DocumentSnapshot::blockStatus(DocumentBlock block) const
{
    if (isWorkOrderFamily(record.documentType))
        return workOrderBlockStatus(block, record, signatures, blockCounts());
    return kelmor::blockStatus(block, record, defects, stages, signatures, blockCounts());
}

QString DocumentSnapshot::blockSummary(const Translate &translate, DocumentBlock block) const
{
    if (isWorkOrderFamily(record.documentType))
        return workOrderBlockSummary(translate, block, record, signatures, blockCounts());
    return kelmor::blockSummary(translate, block, record, defects, stages, signatures, generalPhotoCount, displayNames,
                                {defectPhotoCounts, stagePhotoCounts});
}

int DocumentSnapshot::completedBlockCount() const
{
    const QList<DocumentBlock> shown = blocks();
    return int(std::count_if(shown.cbegin(), shown.cend(),
                             [this](DocumentBlock block) { return blockStatus(block) == BlockStatus::Completed; }));
}

DocumentSnapshotReader::DocumentSnapshotReader(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<DocumentSnapshot> DocumentSnapshotReader::read(QString documentId, SignatureSlots signatureSlots)
{
    return m_database.run([documentId, signatureSlots](SqlConnection &c) {
        return readSnapshot(c, documentId, signatureSlots);
    });
}

QCoro::Task<bool> touchIfChangedSince(DocumentRepository *documents, QString documentId, QDateTime updatedAtWhenOpened)
{
    auto read = documents->byId(documentId);
    const std::optional<DocumentRecord> current = co_await std::move(read);
    if (!current || current->updatedAt == updatedAtWhenOpened)
        co_return false;
    auto touch = documents->touch(documentId);
    co_await std::move(touch);
    co_return true;
}

} // namespace kelmor
