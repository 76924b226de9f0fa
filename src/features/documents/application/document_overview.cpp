#include "features/documents/application/document_overview.h"

#include "app/providers.h"

namespace kelmor {

QCoro::Task<DocumentOverview> loadDocumentOverview(AppRepositories *repositories, QString documentId)
{
    DocumentOverview overview;
    auto readDocument = repositories->documents().byId(documentId);
    const std::optional<DocumentRecord> record = co_await std::move(readDocument);
    if (!record)
        throw DocumentNotFoundError();
    overview.record = *record;

    auto readDefects = repositories->defects().list(documentId);
    overview.defects = co_await std::move(readDefects);
    auto readStages = repositories->inspectionStages().list(documentId);
    overview.stages = co_await std::move(readStages);
    auto readSignatures = repositories->signatures().list(documentId);
    overview.signatures = co_await std::move(readSignatures);
    auto resolveNames = repositories->displayNames().resolve(overview.record);
    overview.displayNames = co_await std::move(resolveNames);
    auto readPhotos = repositories->photos().list(documentId);
    const QList<DocumentPhoto> generalPhotos = co_await std::move(readPhotos);
    overview.generalPhotoCount = int(generalPhotos.size());
    auto countDefectPhotos = repositories->photos().countsByDefect(documentId);
    overview.defectPhotoCounts = co_await std::move(countDefectPhotos);
    auto countStagePhotos = repositories->photos().countsByStage(documentId);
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
