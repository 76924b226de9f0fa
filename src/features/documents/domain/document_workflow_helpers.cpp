#include "features/documents/domain/document_workflow_helpers.h"

#include "core/common/url_segment.h"
#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/repair_object.h"
#include "features/documents/domain/signature_party.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace kelmor {

namespace {

const QString kPrivatePerson = QStringLiteral("private_person");
const QString kOrganization = QStringLiteral("organization");

QString withCount(const Translate &translate, const char *key, qsizetype count)
{
    return translate(QString::fromLatin1(key)).replace(QStringLiteral("{count}"), QString::number(count));
}

QString textSummary(const Translate &translate, const std::optional<QString> &value)
{
    return hasText(value) ? value->trimmed() : translate(QStringLiteral("notSelected"));
}

QString personSummary(const Translate &translate, const std::optional<QString> &name,
                      const std::optional<QString> &position)
{
    QStringList parts;
    if (hasText(name))
        parts.append(name->trimmed());
    if (hasText(position))
        parts.append(position->trimmed());
    return parts.isEmpty() ? translate(QStringLiteral("notSelected")) : parts.join(QStringLiteral(", "));
}

// A reference to a directory row: "record not found" when the row is gone, its display
// text (unchanged) when there is one, else "not selected".
QString directorySummary(const Translate &translate, const std::optional<QString> &id,
                         const std::optional<QString> &display, bool missing)
{
    if (hasText(id)) {
        if (missing)
            return translate(QStringLiteral("recordNotFound"));
        if (hasText(display))
            return *display;
    }
    return translate(QStringLiteral("notSelected"));
}

std::optional<QString> clientSummary(const Translate &translate, const DocumentDisplayNames &names)
{
    const QString name = names.clientName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    QStringList parts{name};
    const QString type = names.clientType.value_or(QString());
    const QString inn = names.clientInn.value_or(QString()).trimmed();
    const QString phone = names.clientPhone.value_or(QString()).trimmed();
    if (type != kPrivatePerson && !inn.isEmpty())
        parts.append(translate(QStringLiteral("registrationNumberShort")) + QLatin1Char(' ') + inn);
    if (type == kPrivatePerson && !phone.isEmpty())
        parts.append(phone);
    if (type == kPrivatePerson)
        parts.append(translate(QStringLiteral("privateClient")));
    else if (type == kOrganization)
        parts.append(translate(QStringLiteral("organization")));
    return parts.join(QStringLiteral(", "));
}

QString photoSummary(const Translate &translate, int count, const std::optional<QString> &comment)
{
    QStringList parts;
    if (count > 0)
        parts.append(withCount(translate, "photoCount", count));
    if (hasText(comment))
        parts.append(*comment);
    return parts.isEmpty() ? translate(QStringLiteral("notSelected")) : parts.join(QStringLiteral(" · "));
}

QString legacyEquipmentSummary(const Translate &translate, const DocumentRecord &document,
                               const DocumentDisplayNames &names)
{
    if (!hasText(document.equipmentId))
        return translate(QStringLiteral("notSelected"));
    return translate(QStringLiteral("legacy_equipment_data")) + QStringLiteral(": ") +
           directorySummary(translate, document.equipmentId, names.equipmentTitle, names.equipmentMissing);
}

QString itemsSummary(const QString &head, const QStringList &items)
{
    return items.isEmpty() ? head : head + QStringLiteral(" · ") + items.join(QStringLiteral("; "));
}

// "#<number> Photos: <n>" for each row, after the count of rows.
template <typename Row>
QString numberedRowsSummary(const Translate &translate, const char *countKey, const QList<Row> &rows,
                            const std::optional<QHash<QString, int>> &photoCounts)
{
    if (rows.isEmpty())
        return translate(QStringLiteral("notSelected"));
    QStringList items;
    for (const Row &row : rows) {
        const int photos = photoCounts ? photoCounts->value(row.id, 0) : 0;
        items.append(QLatin1Char('#') + QString::number(row.number) + QLatin1Char(' ') +
                     withCount(translate, "photoCount", photos));
    }
    return itemsSummary(withCount(translate, countKey, rows.size()), items);
}

// The present values, as stored, joined by `separator`.
QString joinPresent(const QList<std::optional<QString>> &values, const QString &separator)
{
    QStringList parts;
    for (const std::optional<QString> &value : values) {
        if (hasText(value))
            parts.append(*value);
    }
    return parts.join(separator);
}

BlockStatus completedOr(bool completed, BlockStatus otherwise)
{
    return completed ? BlockStatus::Completed : otherwise;
}

bool isDrawn(const Signature &signature)
{
    return hasText(signature.signatureImagePath);
}

qsizetype drawnCount(const QList<Signature> &signatures)
{
    return std::count_if(signatures.cbegin(), signatures.cend(), isDrawn);
}

// A party counts once its row holds a drawing: the slots the preview makes for the
// executor and the customer, unsigned, leave the block not started.
BlockStatus signaturesStatus(const QList<Signature> &signatures)
{
    static const QSet<QString> parties{QStringLiteral("executor"), QStringLiteral("customer")};
    QSet<QString> present;
    for (const Signature &signature : signatures) {
        if (!isDrawn(signature))
            continue;
        const std::optional<QString> party = normalizeSignatureParty(signature.signatureType);
        if (party && parties.contains(*party))
            present.insert(*party);
    }
    if (present.size() == 2)
        return BlockStatus::Completed;
    return present.isEmpty() ? BlockStatus::NotStarted : BlockStatus::Partial;
}

// The values that are not null and not empty, untrimmed, joined by `separator`.
QString joinNonEmpty(const QList<std::optional<QString>> &values, const QString &separator)
{
    QStringList parts;
    for (const std::optional<QString> &value : values) {
        if (value && !value->isEmpty())
            parts.append(*value);
    }
    return parts.join(separator);
}

QString storedTextOrNotSelected(const Translate &translate, const std::optional<QString> &value)
{
    return hasText(value) ? *value : translate(QStringLiteral("notSelected"));
}

std::optional<QString> textColumn(const ColumnMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The column's value, or the empty text when it is NULL.
QVariant valueOrEmptyText(const ColumnMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isValid() && !value.isNull() ? value : QVariant(QString(QLatin1String("")));
}

} // namespace

bool hasText(const std::optional<QString> &text)
{
    return text && hasText(*text);
}

bool hasText(const QString &text)
{
    return !text.trimmed().isEmpty();
}

BlockStatus blockStatus(DocumentBlock block, const DocumentRecord &d, const QList<Defect> &defects,
                        const QList<InspectionStage> &stages, const QList<Signature> &signatures,
                        const BlockCounts &counts)
{
    using S = BlockStatus;
    switch (block) {
    case DocumentBlock::Company:
        return completedOr(hasText(d.companyId), S::Warning);
    case DocumentBlock::Client:
        return completedOr(hasText(d.clientId), S::Warning);
    case DocumentBlock::ResponsiblePerson:
        return completedOr(hasText(d.responsiblePersonName), S::NotStarted);
    case DocumentBlock::Employee:
        return completedOr(hasText(d.employeeName), S::Warning);
    case DocumentBlock::InspectionBasis:
        return completedOr(hasText(d.inspectionBasis), S::NotStarted);
    case DocumentBlock::InspectionLocation:
        return completedOr(hasText(d.inspectionLocation), S::NotStarted);
    case DocumentBlock::Equipment:
        return completedOr(hasText(d.equipmentId), S::Warning);
    case DocumentBlock::RepairObject:
        return completedOr(hasRepairObject(d) || hasText(d.equipmentId), S::Warning);
    case DocumentBlock::Photos: {
        const bool photos = counts.generalPhotoCount > 0;
        const bool comment = hasText(d.generalPhotoComment);
        if (photos && comment)
            return S::Completed;
        return photos || comment ? S::Partial : S::NotStarted;
    }
    case DocumentBlock::Defects:
        return completedOr(!defects.isEmpty(), S::Warning);
    case DocumentBlock::Stages:
        return completedOr(!stages.isEmpty(), S::Warning);
    case DocumentBlock::Conclusion:
        return completedOr(hasText(d.conclusion), S::Warning);
    case DocumentBlock::Agreement:
        return completedOr(hasText(d.agreementStatus), S::NotStarted);
    case DocumentBlock::WorkOrderMainInfo:
        return completedOr(hasText(d.documentNumber) && hasText(d.workOrderRequestDate), S::Warning);
    case DocumentBlock::WorkOrderCustomer:
        return completedOr(hasText(d.workOrderCustomerId) || hasText(d.clientId), S::Warning);
    case DocumentBlock::WorkOrderOwner:
        return completedOr(hasText(d.workOrderOwnerId), S::NotStarted);
    case DocumentBlock::WorkOrderExecutor:
        return completedOr(hasText(d.companyId), S::NotStarted);
    case DocumentBlock::WorkOrderMachine:
        return completedOr(hasText(d.workOrderMachineTypeModelArticle), S::Warning);
    case DocumentBlock::WorkOrderClientInfo:
        return completedOr(hasText(d.workOrderClientReportedIssue), S::NotStarted);
    case DocumentBlock::WorkOrderOperations:
        return completedOr(counts.workOrderOperationsCount >= 1, S::Warning);
    case DocumentBlock::WorkOrderCost:
        return completedOr(counts.workOrderCostCount >= 1, S::NotStarted);
    case DocumentBlock::WorkOrderMaterials:
        return completedOr(counts.workOrderMaterialsCount >= 1, S::NotStarted);
    case DocumentBlock::WorkOrderPeriods:
        return completedOr(counts.workOrderPeriodsCount >= 1, S::Warning);
    case DocumentBlock::WorkOrderNote:
        return completedOr(hasText(d.workOrderNote), S::NotStarted);
    case DocumentBlock::Signatures:
        return signaturesStatus(signatures);
    }
    return S::NotStarted;
}

BlockStatus workOrderBlockStatus(DocumentBlock block, const DocumentRecord &document,
                                 const QList<Signature> &signatures, const BlockCounts &counts)
{
    if (block == DocumentBlock::Photos)
        return completedOr(counts.generalPhotoCount > 0, BlockStatus::NotStarted);
    if (block == DocumentBlock::Signatures)
        return completedOr(drawnCount(signatures) >= 2, BlockStatus::Warning);
    return blockStatus(block, document, {}, {}, signatures, counts);
}

QString blockStatusLabel(const Translate &translate, BlockStatus status)
{
    return translate(blockStatusLabelKey(status));
}

QList<DocumentBlock> documentCardBlocks(const DocumentRecord &document)
{
    QList<DocumentBlock> blocks = blocksForType(document.documentType);
    if (isRequiredDocumentBlock(DocumentBlock::Employee, document.documentType))
        blocks.insert(blocks.indexOf(DocumentBlock::Client) + 1, DocumentBlock::Employee);
    return blocks;
}

bool isRequiredDocumentBlock(DocumentBlock block, DocumentType type)
{
    switch (block) {
    case DocumentBlock::Client:
    case DocumentBlock::Conclusion:
        return true;
    case DocumentBlock::Employee:
        return type == DocumentType::DefectReport || type == DocumentType::InspectionAct;
    case DocumentBlock::Equipment:
    case DocumentBlock::Stages:
        return type == DocumentType::InspectionAct;
    case DocumentBlock::RepairObject:
    case DocumentBlock::Defects:
        return type == DocumentType::DefectReport;
    case DocumentBlock::WorkOrderCustomer:
    case DocumentBlock::WorkOrderMachine:
    case DocumentBlock::WorkOrderOperations:
    case DocumentBlock::WorkOrderPeriods:
        return isWorkOrderFamily(type);
    default:
        return false;
    }
}

QString blockSummary(const Translate &translate, DocumentBlock block, const DocumentRecord &d,
                     const QList<Defect> &defects, const QList<InspectionStage> &stages,
                     const QList<Signature> &signatures, int generalPhotoCount, const DocumentDisplayNames &names,
                     const SummaryPhotoCounts &photoCounts)
{
    switch (block) {
    case DocumentBlock::Company:
        return directorySummary(translate, d.companyId, names.companyName, names.companyMissing);
    case DocumentBlock::Client:
        return directorySummary(translate, d.clientId, clientSummary(translate, names), names.clientMissing);
    case DocumentBlock::ResponsiblePerson:
        return personSummary(translate, d.responsiblePersonName, d.responsiblePersonPosition);
    case DocumentBlock::Employee:
        return personSummary(translate, d.employeeName, d.employeePosition);
    case DocumentBlock::InspectionBasis:
        return textSummary(translate, d.inspectionBasis);
    case DocumentBlock::InspectionLocation:
        return textSummary(translate, d.inspectionLocation);
    case DocumentBlock::Equipment:
        return directorySummary(translate, d.equipmentId, names.equipmentTitle, names.equipmentMissing);
    case DocumentBlock::RepairObject:
        return hasRepairObject(d) ? repairObjectDisplayName(translate, d) : legacyEquipmentSummary(translate, d, names);
    case DocumentBlock::Photos:
        return photoSummary(translate, generalPhotoCount, d.generalPhotoComment);
    case DocumentBlock::Defects:
        return numberedRowsSummary(translate, "defectsCount", defects, photoCounts.defectPhotoCounts);
    case DocumentBlock::Stages:
        return numberedRowsSummary(translate, "stagesCount", stages, photoCounts.stagePhotoCounts);
    case DocumentBlock::Conclusion:
        return textSummary(translate, d.conclusion);
    case DocumentBlock::Agreement:
        return textSummary(translate, d.agreementStatus);
    case DocumentBlock::WorkOrderMainInfo:
        return joinPresent({d.documentNumber, d.workOrderRequestDate}, QStringLiteral(" · "));
    case DocumentBlock::WorkOrderCustomer:
        // Only a NULL customer falls back to the client; an empty one stays empty.
        return directorySummary(translate, d.workOrderCustomerId ? d.workOrderCustomerId : d.clientId, names.clientName,
                                names.clientMissing);
    case DocumentBlock::WorkOrderOwner:
        return textSummary(translate, d.workOrderOwnerId);
    case DocumentBlock::WorkOrderExecutor:
        return textSummary(translate, d.workOrderServiceMechanicName);
    case DocumentBlock::WorkOrderMachine:
        return textSummary(translate, joinPresent({d.workOrderBrand, d.workOrderMachineTypeModelArticle,
                                                   d.workOrderChassisOrSerialNumber},
                                                  QStringLiteral(" / ")));
    case DocumentBlock::WorkOrderClientInfo:
        return textSummary(translate, d.workOrderClientReportedIssue);
    case DocumentBlock::WorkOrderOperations:
    case DocumentBlock::WorkOrderCost:
    case DocumentBlock::WorkOrderMaterials:
    case DocumentBlock::WorkOrderPeriods:
        return translate(QStringLiteral("open_to_edit"));
    case DocumentBlock::WorkOrderNote:
        return textSummary(translate, d.workOrderNote);
    case DocumentBlock::Signatures: {
        // The signers: rows with a drawing, so that the empty slots a read may have made
        // change nothing.
        const qsizetype drawn = drawnCount(signatures);
        return drawn == 0 ? translate(QStringLiteral("notSelected")) : withCount(translate, "signaturesCount", drawn);
    }
    }
    return QString();
}

QString workOrderBlockSummary(const Translate &translate, DocumentBlock block, const DocumentRecord &d,
                              const QList<Signature> &signatures, const BlockCounts &counts)
{
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
        return joinNonEmpty({d.documentNumber, d.workOrderRequestDate}, QStringLiteral(" · "));
    case DocumentBlock::WorkOrderMachine:
        return joinNonEmpty({d.workOrderBrand, d.workOrderMachineTypeModelArticle, d.workOrderChassisOrSerialNumber},
                            QStringLiteral(" / "));
    case DocumentBlock::WorkOrderClientInfo:
        return storedTextOrNotSelected(translate, d.workOrderClientReportedIssue);
    case DocumentBlock::WorkOrderOperations:
        return withCount(translate, "operations_count", counts.workOrderOperationsCount);
    case DocumentBlock::WorkOrderCost:
        return withCount(translate, "rows_count", counts.workOrderCostCount);
    case DocumentBlock::WorkOrderMaterials:
        return withCount(translate, "rows_count", counts.workOrderMaterialsCount);
    case DocumentBlock::WorkOrderPeriods:
        return withCount(translate, "periods_count", counts.workOrderPeriodsCount);
    case DocumentBlock::Photos:
        return withCount(translate, "photoCount", counts.generalPhotoCount);
    case DocumentBlock::WorkOrderNote:
        return storedTextOrNotSelected(translate, d.workOrderNote);
    case DocumentBlock::Signatures:
        return withCount(translate, "signaturesCount", signatures.size());
    default:
        return QString();
    }
}

QString documentBlockRoute(const QString &documentId, DocumentBlock block, bool fromPreview)
{
    const QString base = QStringLiteral("/documents/") + urlSegment(documentId);
    QString path;
    switch (block) {
    case DocumentBlock::Photos:
        path = base + QStringLiteral("/photos");
        break;
    case DocumentBlock::Defects:
        path = base + QStringLiteral("/defects");
        break;
    case DocumentBlock::Stages:
        path = base + QStringLiteral("/stages");
        break;
    case DocumentBlock::Signatures:
        path = base + QStringLiteral("/signatures");
        break;
    case DocumentBlock::WorkOrderOperations:
        path = base + QStringLiteral("/work-order/items/operations");
        break;
    case DocumentBlock::WorkOrderCost:
        path = base + QStringLiteral("/work-order/items/cost");
        break;
    case DocumentBlock::WorkOrderMaterials:
        path = base + QStringLiteral("/work-order/items/materials");
        break;
    case DocumentBlock::WorkOrderPeriods:
        path = base + QStringLiteral("/work-order/items/periods");
        break;
    default:
        path = base + (isWorkOrderBlock(block) ? QStringLiteral("/work-order/block/") : QStringLiteral("/block/")) +
               documentBlockStorage(block);
        break;
    }
    return fromPreview ? path + QStringLiteral("?from=preview") : path;
}

QString previewBlockRoute(const QString &documentId, DocumentBlock block)
{
    if (block == DocumentBlock::WorkOrderCustomer || block == DocumentBlock::WorkOrderOwner)
        block = DocumentBlock::WorkOrderMainInfo;
    return documentBlockRoute(documentId, block, true);
}

QString documentOverviewRoute(const QString &documentId, bool fromPreview)
{
    return QStringLiteral("/documents/") + urlSegment(documentId) +
           (fromPreview ? QStringLiteral("/preview") : QStringLiteral("/edit"));
}

std::optional<DocumentBlock> adjacentDocumentBlock(DocumentType type, DocumentBlock block, bool forward)
{
    const QList<DocumentBlock> blocks = blocksForType(type);
    const qsizetype index = blocks.indexOf(block);
    if (index < 0)
        return std::nullopt;
    const qsizetype next = forward ? index + 1 : index - 1;
    if (next < 0 || next >= blocks.size())
        return std::nullopt;
    return blocks.at(next);
}

bool isWorkOrderBlock(DocumentBlock block)
{
    return documentBlockStorage(block).startsWith(QLatin1String("workOrder"));
}

QString documentTitle(const Translate &translate, DocumentType type)
{
    return translate(documentTypeTitleKey(type));
}

std::optional<DocumentType> derivedDocumentType(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        return DocumentType::WorkOrder;
    case DocumentType::InspectionAct:
        return DocumentType::DefectReport;
    case DocumentType::WorkOrder:
        return DocumentType::WorkCompletionAct;
    case DocumentType::WorkCompletionAct:
        break;
    }
    return std::nullopt;
}

QString statusLabel(const Translate &translate, DocumentStatus status)
{
    return translate(documentStatusLabelKey(status));
}

std::optional<QString> agreementStatusLabel(const Translate &translate, const std::optional<QString> &agreement)
{
    if (!hasText(agreement))
        return std::nullopt;
    if (*agreement == QLatin1String("pending"))
        return translate(QStringLiteral("agreementPending"));
    if (*agreement == QLatin1String("approved"))
        return translate(QStringLiteral("agreementApproved"));
    if (*agreement == QLatin1String("rejected"))
        return translate(QStringLiteral("agreementRejected"));
    // The agreement block's own answers, labelled as its choice names them.
    if (*agreement == QLatin1String("agreed"))
        return translate(QStringLiteral("agreed"));
    if (*agreement == QLatin1String("disagreed"))
        return translate(QStringLiteral("disagreed"));
    return *agreement;
}

namespace {

// The localisation key of the first failing condition; none when the document may go.
std::optional<QString> sendForApprovalBlockKey(const DocumentRecord &document, bool serverConfigured)
{
    if (!serverConfigured)
        return QStringLiteral("sendForApprovalNeedsSync");
    if (!hasText(document.clientId))
        return QStringLiteral("sendForApprovalNeedsClient");
    if (!document.pdfPath || document.isPdfOutdated)
        return QStringLiteral("sendForApprovalNeedsPdf");
    const QString agreement = document.agreementStatus.value_or(QString()).trimmed();
    if (agreement == QLatin1String("pending"))
        return QStringLiteral("sendForApprovalAlreadyPending");
    if (agreement == QLatin1String("approved"))
        return QStringLiteral("sendForApprovalAlreadyApproved");
    return std::nullopt;
}

} // namespace

QString sendForApprovalBlockReason(const Translate &translate, const DocumentRecord &document, bool serverConfigured)
{
    const std::optional<QString> key = sendForApprovalBlockKey(document, serverConfigured);
    return key ? translate(*key) : QString(QLatin1String(""));
}

bool canSendDocumentForApproval(const DocumentRecord &document, bool serverConfigured)
{
    return !sendForApprovalBlockKey(document, serverConfigured);
}

ColumnMap workOrderMachineFieldsFromEquipment(const DirectoryEntity &equipment)
{
    const ColumnMap &row = equipment.values;
    QStringList typeAndModel;
    for (const QString &column : {QStringLiteral("equipment_type"), QStringLiteral("model")}) {
        const std::optional<QString> value = textColumn(row, column);
        if (hasText(value))
            typeAndModel.append(*value);
    }
    QString number = QStringLiteral("");
    for (const QString &column :
         {QStringLiteral("chassis_number"), QStringLiteral("serial_number"), QStringLiteral("vin")}) {
        const std::optional<QString> value = textColumn(row, column);
        if (hasText(value)) {
            number = *value;
            break;
        }
    }
    ColumnMap fields;
    fields.set(QStringLiteral("work_order_brand"), valueOrEmptyText(row, QStringLiteral("brand")));
    fields.set(QStringLiteral("work_order_machine_type_model_article"), typeAndModel.join(QLatin1Char(' ')));
    fields.set(QStringLiteral("work_order_chassis_or_serial_number"), number);
    fields.set(QStringLiteral("work_order_operating_hours"), valueOrEmptyText(row, QStringLiteral("operating_hours")));
    return fields;
}

} // namespace kelmor
