#include "features/documents/application/document_validation_service.h"

#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/repair_object.h"

namespace kelmor {

DocumentValidationResult DocumentValidationService::validate(const DocumentRecord &document,
                                                             const QList<Defect> &defects,
                                                             const QList<Signature> &signatures,
                                                             const QList<InspectionStage> &stages,
                                                             const QList<WorkOrderOperation> &operations,
                                                             const QList<WorkOrderPeriod> &periods) const
{
    DocumentValidationResult result;
    auto require = [&result](bool missing, DocumentBlock block) {
        if (missing)
            result.required.append({block});
    };
    auto recommend = [&result](bool missing, DocumentBlock block) {
        if (missing)
            result.recommended.append({block});
    };

    if (isWorkOrderFamily(document.documentType)) {
        // The rule of the block cards, so that the check names a block exactly when its
        // card is not completed: the signatures only once both are drawn.
        const BlockCounts counts{.workOrderOperationsCount = int(operations.size()),
                                 .workOrderPeriodsCount = int(periods.size())};
        const auto missing = [&](DocumentBlock block) {
            return workOrderBlockStatus(block, document, signatures, counts) != BlockStatus::Completed;
        };
        for (DocumentBlock block : {DocumentBlock::WorkOrderCustomer, DocumentBlock::WorkOrderMachine,
                                    DocumentBlock::WorkOrderOperations, DocumentBlock::WorkOrderPeriods})
            require(missing(block), block);
        recommend(missing(DocumentBlock::Signatures), DocumentBlock::Signatures);
        return result;
    }

    require(!hasText(document.clientId), DocumentBlock::Client);
    require(!hasText(document.employeeName), DocumentBlock::Employee);
    require(!hasText(document.conclusion), DocumentBlock::Conclusion);
    if (document.documentType == DocumentType::InspectionAct) {
        require(!hasText(document.equipmentId), DocumentBlock::Equipment);
        require(stages.isEmpty(), DocumentBlock::Stages);
    } else {
        // A defect report may name its unit either as a repair object or as equipment.
        require(!hasRepairObject(document) && !hasText(document.equipmentId), DocumentBlock::RepairObject);
        require(defects.isEmpty(), DocumentBlock::Defects);
    }
    // As the signatures card: asked for until the executor and the customer have both drawn.
    recommend(blockStatus(DocumentBlock::Signatures, document, {}, {}, signatures) != BlockStatus::Completed,
              DocumentBlock::Signatures);
    recommend(!hasText(document.responsiblePersonName), DocumentBlock::ResponsiblePerson);
    return result;
}

} // namespace kelmor
