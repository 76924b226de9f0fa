/*
 * Works out the status and the one-line summary of a work order's block from a document snapshot,
 * without changing it. The status of photographs and signatures is decided here; for the other
 * blocks the list sizes are packed into counts and the shared blockStatus decides. The summary
 * chooses by block between joined record fields, a stored text or its placeholder, and a
 * translated count.
 */
#include "features/work_order/presentation/work_order_overview.h"

#include "features/documents/domain/document_workflow_helpers.h"

#include <algorithm>

namespace kelmor {

namespace {

// Puts the number in the place of {count} in the translated text; a translation without that mark
// comes back as it is, with no number.
QString withCount(const Translate &translate, const QString &key, qsizetype count)
{
    return translate(key).replace(QStringLiteral("{count}"), QString::number(count));
}

QString textOrNotSelected(const Translate &translate, const std::optional<QString> &text)
{
    return hasText(text) ? *text : translate(QStringLiteral("notSelected"));
}

// Leaves absent and empty values out, so no separator stands alone: a brand and a serial number
// without a model give two parts and one " / ". A value of blanks is kept.
QString joinPresent(const QList<std::optional<QString>> &values, const QString &separator)
{
    QStringList parts;
    for (const std::optional<QString> &value : values)
        if (value && !value->isEmpty())
            parts.append(*value);
    return parts.join(separator);
}

} // namespace

BlockStatus workOrderBlockStatus(DocumentBlock block, const DocumentSnapshot &data)
{
    if (block == DocumentBlock::Photos)
        return data.generalPhotoCount > 0 ? BlockStatus::Completed : BlockStatus::NotStarted;
    if (block == DocumentBlock::Signatures) {
        // Counts the rows that have an image, not the rows: two rows of which one is signed give 1
        // and so a warning, as does an empty list.
        const auto signedRows = std::count_if(data.signatures.cbegin(), data.signatures.cend(),
                                              [](const Signature &row) { return hasText(row.signatureImagePath); });
        return signedRows >= 2 ? BlockStatus::Completed : BlockStatus::Warning;
    }
    // Only the counts listed here are set; the others keep the defaults of BlockCounts.
    BlockCounts counts;
    counts.generalPhotoCount = data.generalPhotoCount;
    counts.workOrderOperationsCount = int(data.operations.size());
    counts.workOrderCostCount = int(data.costLines.size());
    counts.workOrderMaterialsCount = int(data.materials.size());
    counts.workOrderPeriodsCount = int(data.periods.size());
    return blockStatus(block, data.record, {}, {}, data.signatures, counts);
}

QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const DocumentSnapshot &data)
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
        // All signature rows count here, signed or not, unlike in the status: two unsigned rows
        // are summed up as 2 and still give a warning.
        return withCount(translate, QStringLiteral("signaturesCount"), data.signatures.size());
    default:
        // A block without a line on this overview.
        return QString();
    }
}

} // namespace kelmor
