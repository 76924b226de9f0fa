#include "features/work_order/presentation/work_order_overview.h"

#include "features/documents/application/document_overview.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"

#include <algorithm>

namespace kelmor {

namespace {

QString withCount(const Translate &translate, const QString &key, qsizetype count)
{
    return translate(key).replace(QStringLiteral("{count}"), QString::number(count));
}

QString textOrNotSelected(const Translate &translate, const std::optional<QString> &text)
{
    return hasText(text) ? *text : translate(QStringLiteral("notSelected"));
}

QString joinPresent(const QList<std::optional<QString>> &values, const QString &separator)
{
    QStringList parts;
    for (const std::optional<QString> &value : values)
        if (value && !value->isEmpty())
            parts.append(*value);
    return parts.join(separator);
}

} // namespace

QCoro::Task<WorkOrderOverview> loadWorkOrderOverview(DocumentProviders *documents, QString documentId)
{
    WorkOrderOverview data;
    auto readDocument = documents->documentRepositoryProvider.read().byId(documentId);
    const std::optional<DocumentRecord> record = co_await std::move(readDocument);
    if (!record)
        throw DocumentNotFoundError();
    data.record = *record;
    auto readOperations = documents->workOrderRepositoryProvider.read().operations(documentId);
    data.operations = co_await std::move(readOperations);
    auto readCosts = documents->workOrderRepositoryProvider.read().costLines(documentId);
    data.costLines = co_await std::move(readCosts);
    auto readMaterials = documents->workOrderRepositoryProvider.read().materials(documentId);
    data.materials = co_await std::move(readMaterials);
    auto readPeriods = documents->workOrderRepositoryProvider.read().periods(documentId);
    data.periods = co_await std::move(readPeriods);
    auto ensureSignatures = documents->signatureRepositoryProvider.read().ensureWorkOrderSignatures(documentId);
    data.signatures = co_await std::move(ensureSignatures);
    auto readPhotos = documents->photoRepositoryProvider.read().list(documentId);
    const QList<DocumentPhoto> photos = co_await std::move(readPhotos);
    data.generalPhotoCount = int(photos.size());
    co_return data;
}

BlockStatus workOrderBlockStatus(DocumentBlock block, const WorkOrderOverview &data)
{
    if (block == DocumentBlock::Photos)
        return data.generalPhotoCount > 0 ? BlockStatus::Completed : BlockStatus::NotStarted;
    if (block == DocumentBlock::Signatures) {
        const auto signedRows = std::count_if(data.signatures.cbegin(), data.signatures.cend(),
                                              [](const Signature &row) { return hasText(row.signatureImagePath); });
        return signedRows >= 2 ? BlockStatus::Completed : BlockStatus::Warning;
    }
    BlockCounts counts;
    counts.generalPhotoCount = data.generalPhotoCount;
    counts.workOrderOperationsCount = int(data.operations.size());
    counts.workOrderCostCount = int(data.costLines.size());
    counts.workOrderMaterialsCount = int(data.materials.size());
    counts.workOrderPeriodsCount = int(data.periods.size());
    return blockStatus(block, data.record, {}, {}, data.signatures, counts);
}

QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const WorkOrderOverview &data)
{
    const DocumentRecord &d = data.record;
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
        return joinPresent({d.documentNumber, d.workOrderRequestDate}, QStringLiteral(" · "));
    case DocumentBlock::WorkOrderMachine:
        return joinPresent({d.workOrderBrand, d.workOrderMachineTypeModelArticle, d.workOrderChassisOrSerialNumber},
                           QStringLiteral(" / "));
    case DocumentBlock::WorkOrderClientInfo:
        return textOrNotSelected(translate, d.workOrderClientReportedIssue);
    case DocumentBlock::WorkOrderOperations:
        return withCount(translate, QStringLiteral("operations_count"), data.operations.size());
    case DocumentBlock::WorkOrderCost:
        return withCount(translate, QStringLiteral("rows_count"), data.costLines.size());
    case DocumentBlock::WorkOrderMaterials:
        return withCount(translate, QStringLiteral("rows_count"), data.materials.size());
    case DocumentBlock::WorkOrderPeriods:
        return withCount(translate, QStringLiteral("periods_count"), data.periods.size());
    case DocumentBlock::Photos:
        return withCount(translate, QStringLiteral("photoCount"), data.generalPhotoCount);
    case DocumentBlock::WorkOrderNote:
        return textOrNotSelected(translate, d.workOrderNote);
    case DocumentBlock::Signatures:
        return withCount(translate, QStringLiteral("signaturesCount"), data.signatures.size());
    default:
        return QString();
    }
}

} // namespace kelmor
