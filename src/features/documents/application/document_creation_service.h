#pragma once

#include "features/documents/domain/document_type.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class CompanyProfileRepository;
class DirectoryRepository;
class DocumentRepository;
class WorkOrderRepository;

// Makes the document a type screen or the preview opens: for a defect report or an
// inspection act, the never-edited draft of the type that this device made last when there
// is one of the company in use, going to the organisation a new one would go to (never a
// draft received from another device), else a new numbered document prefilled from the
// company in use and the person who fills its documents here (the signed-in user's own
// employee, else the primary one) and, when derived, from its source document.
class DocumentCreationService {
public:
    DocumentCreationService(DocumentRepository &documents, CompanyProfileRepository &companies,
                            WorkOrderRepository &workOrders, DirectoryRepository &directories);

    // The id of the document to open. A derived document (with a source) is always new.
    // A demo document is never handed out as a reusable draft, so a later removal of the
    // demo data cannot take the user's work with it.
    QCoro::Task<QString> create(DocumentType type, std::optional<QString> sourceDocumentId = std::nullopt);

private:
    DocumentRepository &m_documents;
    CompanyProfileRepository &m_companies;
    WorkOrderRepository &m_workOrders;
    DirectoryRepository &m_directories;
};

} // namespace kelmor
