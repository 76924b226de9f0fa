#include "features/documents/domain/document_type.h"

namespace kelmor {

const QList<DocumentType> &allDocumentTypes()
{
    static const QList<DocumentType> types{DocumentType::DefectReport, DocumentType::InspectionAct,
                                           DocumentType::WorkOrder, DocumentType::WorkCompletionAct};
    return types;
}

QString documentTypeStorage(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        break;
    case DocumentType::InspectionAct:
        return QStringLiteral("inspection_act");
    case DocumentType::WorkOrder:
        return QStringLiteral("work_order");
    case DocumentType::WorkCompletionAct:
        return QStringLiteral("work_completion_act");
    }
    return QStringLiteral("defect_report");
}

DocumentType documentTypeFromStorage(const std::optional<QString> &text)
{
    if (text) {
        for (DocumentType type : allDocumentTypes()) {
            if (*text == documentTypeStorage(type))
                return type;
        }
    }
    return DocumentType::DefectReport;
}

QString documentTypeTitleKey(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        break;
    case DocumentType::InspectionAct:
        return QStringLiteral("newInspectionAct");
    case DocumentType::WorkOrder:
        return QStringLiteral("newWorkOrder");
    case DocumentType::WorkCompletionAct:
        return QStringLiteral("newWorkCompletionAct");
    }
    return QStringLiteral("newDefectReport");
}

bool isWorkOrderFamily(DocumentType type)
{
    return type == DocumentType::WorkOrder || type == DocumentType::WorkCompletionAct;
}

} // namespace kelmor
