#include "features/pdf/application/draft_preview_state.h"

#include "features/documents/application/display_name_resolver.h"
#include "features/documents/application/document_overview.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/pdf/data/pdf_lifecycle_service.h"

#include <algorithm>

namespace kelmor {

bool PreviewState::isCompleted(DocumentBlock block) const
{
    const BlockCounts counts{.generalPhotoCount = generalPhotoCount,
                             .workOrderCostCount = costLineCount,
                             .workOrderMaterialsCount = materialCount,
                             .workOrderOperationsCount = int(operations.size()),
                             .workOrderPeriodsCount = int(periods.size())};
    return blockStatus(block, document, defects, stages, signatures, counts) == BlockStatus::Completed;
}

int PreviewState::completedBlockCount() const
{
    const QList<DocumentBlock> blocks = blocksForType(document.documentType);
    return int(std::count_if(blocks.cbegin(), blocks.cend(), [this](DocumentBlock block) { return isCompleted(block); }));
}

QCoro::Task<PreviewState> loadPreviewState(DocumentProviders *documents, PdfLifecycleService *pdfs, QString documentId)
{
    PreviewState state;
    auto readDocument = documents->documentRepositoryProvider.read().byId(documentId);
    const std::optional<DocumentRecord> record = co_await std::move(readDocument);
    if (!record)
        throw DocumentNotFoundError();
    state.document = *record;
    const DocumentRecord &d = state.document;

    if (isWorkOrderFamily(d.documentType)) {
        auto ensure = documents->signatureRepositoryProvider.read().ensureWorkOrderSignatures(documentId);
        state.signatures = co_await std::move(ensure);
    } else {
        auto ensure = documents->signatureRepositoryProvider.read().ensureDefaultSignatures(
            documentId, SignatureDefaults{d.employeeName, d.employeePosition, d.responsiblePersonName,
                                          d.responsiblePersonPosition});
        state.signatures = co_await std::move(ensure);
    }

    auto readDefects = documents->defectRepositoryProvider.read().list(documentId);
    state.defects = co_await std::move(readDefects);
    auto readStages = documents->inspectionStageRepositoryProvider.read().list(documentId);
    state.stages = co_await std::move(readStages);
    auto readOperations = documents->workOrderRepositoryProvider.read().operations(documentId);
    state.operations = co_await std::move(readOperations);
    auto readCostLines = documents->workOrderRepositoryProvider.read().costLines(documentId);
    const QList<WorkOrderCostLine> costLines = co_await std::move(readCostLines);
    state.costLineCount = int(costLines.size());
    auto readMaterials = documents->workOrderRepositoryProvider.read().materials(documentId);
    const QList<WorkOrderMaterial> materials = co_await std::move(readMaterials);
    state.materialCount = int(materials.size());
    auto readPeriods = documents->workOrderRepositoryProvider.read().periods(documentId);
    state.periods = co_await std::move(readPeriods);

    auto resolveNames = documents->displayNameResolverProvider.read().resolve(state.document);
    state.displayNames = co_await std::move(resolveNames);

    auto readPhotos = documents->photoRepositoryProvider.read().list(documentId);
    const QList<DocumentPhoto> generalPhotos = co_await std::move(readPhotos);
    state.generalPhotoCount = int(generalPhotos.size());
    auto countDefectPhotos = documents->photoRepositoryProvider.read().countsByDefect(documentId);
    state.defectPhotoCounts = co_await std::move(countDefectPhotos);
    auto countStagePhotos = documents->photoRepositoryProvider.read().countsByStage(documentId);
    state.stagePhotoCounts = co_await std::move(countStagePhotos);

    auto listFiles = pdfs->list(documentId);
    state.pdfFiles = co_await std::move(listFiles);

    if (d.parentDocumentId && !d.parentDocumentId->isEmpty()) {
        auto readParent = documents->documentRepositoryProvider.read().byId(*d.parentDocumentId);
        state.parentDocument = co_await std::move(readParent);
    }
    co_return state;
}

} // namespace kelmor
