#include "features/pdf/application/draft_preview_state.h"

#include "app/providers.h"
#include "features/documents/application/document_overview.h"
#include "features/documents/domain/document_workflow_helpers.h"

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

QCoro::Task<PreviewState> loadPreviewState(AppRepositories *repositories, QString documentId)
{
    PreviewState state;
    auto readDocument = repositories->documents().byId(documentId);
    const std::optional<DocumentRecord> record = co_await std::move(readDocument);
    if (!record)
        throw DocumentNotFoundError();
    state.document = *record;
    const DocumentRecord &d = state.document;

    if (isWorkOrderFamily(d.documentType)) {
        auto ensure = repositories->signatures().ensureWorkOrderSignatures(documentId);
        state.signatures = co_await std::move(ensure);
    } else {
        auto ensure = repositories->signatures().ensureDefaultSignatures(
            documentId, SignatureDefaults{d.employeeName, d.employeePosition, d.responsiblePersonName,
                                          d.responsiblePersonPosition});
        state.signatures = co_await std::move(ensure);
    }

    auto readDefects = repositories->defects().list(documentId);
    state.defects = co_await std::move(readDefects);
    auto readStages = repositories->inspectionStages().list(documentId);
    state.stages = co_await std::move(readStages);
    auto readOperations = repositories->workOrders().operations(documentId);
    state.operations = co_await std::move(readOperations);
    auto readCostLines = repositories->workOrders().costLines(documentId);
    const QList<WorkOrderCostLine> costLines = co_await std::move(readCostLines);
    state.costLineCount = int(costLines.size());
    auto readMaterials = repositories->workOrders().materials(documentId);
    const QList<WorkOrderMaterial> materials = co_await std::move(readMaterials);
    state.materialCount = int(materials.size());
    auto readPeriods = repositories->workOrders().periods(documentId);
    state.periods = co_await std::move(readPeriods);

    auto resolveNames = repositories->displayNames().resolve(state.document);
    state.displayNames = co_await std::move(resolveNames);

    auto readPhotos = repositories->photos().list(documentId);
    const QList<DocumentPhoto> generalPhotos = co_await std::move(readPhotos);
    state.generalPhotoCount = int(generalPhotos.size());
    auto countDefectPhotos = repositories->photos().countsByDefect(documentId);
    state.defectPhotoCounts = co_await std::move(countDefectPhotos);
    auto countStagePhotos = repositories->photos().countsByStage(documentId);
    state.stagePhotoCounts = co_await std::move(countStagePhotos);

    auto listFiles = repositories->pdfLifecycle().list(documentId);
    state.pdfFiles = co_await std::move(listFiles);

    if (d.parentDocumentId && !d.parentDocumentId->isEmpty()) {
        auto readParent = repositories->documents().byId(*d.parentDocumentId);
        state.parentDocument = co_await std::move(readParent);
    }
    co_return state;
}

} // namespace kelmor
