#include "features/documents/application/document_overview.h"

#include "features/documents/application/display_name_resolver.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/document_providers.h"

namespace kelmor {

QCoro::Task<DocumentOverview> loadDocumentOverview(DocumentProviders *documents, QString documentId)
{
    DocumentOverview overview;
    auto readDocument = documents->documentRepositoryProvider.read().byId(documentId);
    const std::optional<DocumentRecord> record = co_await std::move(readDocument);
    if (!record)
        throw DocumentNotFoundError();
    overview.record = *record;

    auto readDefects = documents->defectRepositoryProvider.read().list(documentId);
    overview.defects = co_await std::move(readDefects);
    auto readStages = documents->inspectionStageRepositoryProvider.read().list(documentId);
    overview.stages = co_await std::move(readStages);
    auto readSignatures = documents->signatureRepositoryProvider.read().list(documentId);
    overview.signatures = co_await std::move(readSignatures);
    auto resolveNames = documents->displayNameResolverProvider.read().resolve(overview.record);
    overview.displayNames = co_await std::move(resolveNames);
    auto readPhotos = documents->photoRepositoryProvider.read().list(documentId);
    const QList<DocumentPhoto> generalPhotos = co_await std::move(readPhotos);
    overview.generalPhotoCount = int(generalPhotos.size());
    auto countDefectPhotos = documents->photoRepositoryProvider.read().countsByDefect(documentId);
    overview.defectPhotoCounts = co_await std::move(countDefectPhotos);
    auto countStagePhotos = documents->photoRepositoryProvider.read().countsByStage(documentId);
    overview.stagePhotoCounts = co_await std::move(countStagePhotos);
    co_return overview;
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
