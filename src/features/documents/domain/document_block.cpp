#include "features/documents/domain/document_block.h"

namespace kelmor {
namespace {

struct BlockInfo {
    DocumentBlock block;
    const char *name;
    const char *titleKey;
};

const QList<BlockInfo> &blockInfos()
{
    static const QList<BlockInfo> infos{
        {DocumentBlock::Company, "company", "companyExecutor"},
        {DocumentBlock::Client, "client", "clientCustomer"},
        {DocumentBlock::ResponsiblePerson, "responsiblePerson", "blockResponsible"},
        {DocumentBlock::Employee, "employee", "blockEmployee"},
        {DocumentBlock::InspectionBasis, "inspectionBasis", "blockBasis"},
        {DocumentBlock::InspectionLocation, "inspectionLocation", "blockLocation"},
        {DocumentBlock::Equipment, "equipment", "blockEquipment"},
        {DocumentBlock::RepairObject, "repairObject", "repair_object"},
        {DocumentBlock::Photos, "photos", "blockPhotos"},
        {DocumentBlock::Defects, "defects", "blockDefects"},
        {DocumentBlock::Stages, "stages", "blockStages"},
        {DocumentBlock::Conclusion, "conclusion", "blockConclusion"},
        {DocumentBlock::Agreement, "agreement", "blockAgreement"},
        {DocumentBlock::WorkOrderMainInfo, "workOrderMainInfo", "work_order_main_info"},
        {DocumentBlock::WorkOrderCustomer, "workOrderCustomer", "work_order_customer"},
        {DocumentBlock::WorkOrderOwner, "workOrderOwner", "machine_owner"},
        {DocumentBlock::WorkOrderExecutor, "workOrderExecutor", "executor"},
        {DocumentBlock::WorkOrderMachine, "workOrderMachine", "machine_work_object"},
        {DocumentBlock::WorkOrderClientInfo, "workOrderClientInfo", "client_info"},
        {DocumentBlock::WorkOrderOperations, "workOrderOperations", "operations"},
        {DocumentBlock::WorkOrderCost, "workOrderCost", "work_cost"},
        {DocumentBlock::WorkOrderMaterials, "workOrderMaterials", "materials"},
        {DocumentBlock::WorkOrderPeriods, "workOrderPeriods", "work_periods"},
        {DocumentBlock::WorkOrderNote, "workOrderNote", "note"},
        {DocumentBlock::Signatures, "signatures", "blockSignatures"},
    };
    return infos;
}

const BlockInfo &infoOf(DocumentBlock block)
{
    return blockInfos().at(qsizetype(block));
}

} // namespace

const QList<DocumentBlock> &allDocumentBlocks()
{
    static const QList<DocumentBlock> blocks = [] {
        QList<DocumentBlock> list;
        for (const BlockInfo &info : blockInfos())
            list.append(info.block);
        return list;
    }();
    return blocks;
}

QString documentBlockStorage(DocumentBlock block)
{
    return QString::fromLatin1(infoOf(block).name);
}

DocumentBlock documentBlockFromStorage(const std::optional<QString> &text)
{
    if (text) {
        for (const BlockInfo &info : blockInfos()) {
            if (*text == QLatin1String(info.name))
                return info.block;
        }
    }
    return DocumentBlock::InspectionBasis;
}

QList<DocumentBlock> blocksForType(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        break;
    case DocumentType::InspectionAct:
        return {DocumentBlock::Client,    DocumentBlock::InspectionBasis, DocumentBlock::InspectionLocation,
                DocumentBlock::Equipment, DocumentBlock::Stages,          DocumentBlock::Conclusion,
                DocumentBlock::Signatures};
    case DocumentType::WorkOrder:
    case DocumentType::WorkCompletionAct:
        return {DocumentBlock::WorkOrderMainInfo,   DocumentBlock::WorkOrderMachine, DocumentBlock::WorkOrderClientInfo,
                DocumentBlock::WorkOrderOperations, DocumentBlock::WorkOrderCost,    DocumentBlock::WorkOrderMaterials,
                DocumentBlock::WorkOrderPeriods,    DocumentBlock::Photos,           DocumentBlock::WorkOrderNote,
                DocumentBlock::Signatures};
    }
    return {DocumentBlock::Client,  DocumentBlock::InspectionBasis, DocumentBlock::RepairObject, DocumentBlock::Photos,
            DocumentBlock::Defects, DocumentBlock::Conclusion,      DocumentBlock::Signatures};
}

QString DocumentBlockLabels::labelKey(DocumentBlock block, DocumentType documentType)
{
    switch (block) {
    case DocumentBlock::InspectionBasis:
        if (documentType == DocumentType::DefectReport)
            return QStringLiteral("blockBasisDefect");
        if (documentType == DocumentType::WorkCompletionAct)
            return QStringLiteral("blockBasisWork");
        break;
    case DocumentBlock::Photos:
        if (documentType == DocumentType::DefectReport)
            return QStringLiteral("photosBeforeDefectInspection");
        break;
    case DocumentBlock::Conclusion:
        if (documentType == DocumentType::InspectionAct)
            return QStringLiteral("generalConclusion");
        break;
    default:
        break;
    }
    return QString::fromLatin1(infoOf(block).titleKey);
}

QString DocumentBlockLabels::label(DocumentBlock block, const Translate &translate, DocumentType documentType)
{
    return translate(labelKey(block, documentType));
}

const QList<BlockStatus> &allBlockStatuses()
{
    static const QList<BlockStatus> statuses{BlockStatus::NotStarted, BlockStatus::Partial, BlockStatus::Completed,
                                             BlockStatus::Warning};
    return statuses;
}

QString blockStatusLabelKey(BlockStatus status)
{
    switch (status) {
    case BlockStatus::NotStarted:
        break;
    case BlockStatus::Partial:
        return QStringLiteral("partial");
    case BlockStatus::Completed:
        return QStringLiteral("completed");
    case BlockStatus::Warning:
        return QStringLiteral("warning");
    }
    return QStringLiteral("notStarted");
}

} // namespace kelmor
