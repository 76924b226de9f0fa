#include "features/documents/application/document_creation_service.h"

#include "core/database/column_reading.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/work_order_repository.h"

namespace kelmor {

DocumentCreationService::DocumentCreationService(DocumentRepository &documents, CompanyProfileRepository &companies,
                                                 WorkOrderRepository &workOrders, DirectoryRepository &directories)
    : m_documents(documents), m_companies(companies), m_workOrders(workOrders), m_directories(directories)
{
}

QCoro::Task<QString> DocumentCreationService::create(DocumentType type, std::optional<QString> sourceDocumentId)
{
    // Work orders and completion acts are made with their standard cost lines, so they are
    // never untouched drafts, even when the lines' touch falls in the creation's millisecond.
    // A derived document is never reused either: it carries its source's parties.
    const bool reusable =
        !sourceDocumentId && (type == DocumentType::DefectReport || type == DocumentType::InspectionAct);
    auto readCompany = m_companies.active();
    const std::optional<CompanyProfile> company = co_await std::move(readCompany);
    std::optional<QString> companyId = company ? std::optional<QString>(company->id) : std::nullopt;
    if (reusable) {
        // Only a draft of the company in use, going where a new document would go.
        auto findDraft = m_documents.findReusableDraft(type, companyId);
        const std::optional<QString> draftId = co_await std::move(findDraft);
        if (draftId) {
            auto readDraft = m_documents.byId(*draftId);
            const std::optional<DocumentRecord> draft = co_await std::move(readDraft);
            if (draft && !draft->isDemo)
                co_return *draftId;
        }
    }

    ColumnMap extra;
    if (sourceDocumentId) {
        auto readSource = m_documents.byId(*sourceDocumentId);
        const std::optional<DocumentRecord> source = co_await std::move(readSource);
        if (source) {
            using columns::nullable;
            extra.set(QStringLiteral("parent_document_id"), source->id);
            extra.set(QStringLiteral("client_id"), nullable(source->clientId));
            extra.set(QStringLiteral("equipment_id"), nullable(source->equipmentId));
            extra.set(QStringLiteral("responsible_id"), nullable(source->responsibleId));
            extra.set(QStringLiteral("responsible_person_name"), nullable(source->responsiblePersonName));
            extra.set(QStringLiteral("responsible_person_position"), nullable(source->responsiblePersonPosition));
            extra.set(QStringLiteral("responsible_person_phone"), nullable(source->responsiblePersonPhone));
            extra.set(QStringLiteral("responsible_person_email"), nullable(source->responsiblePersonEmail));
            extra.set(QStringLiteral("responsible_person_comment"), nullable(source->responsiblePersonComment));
            if (source->companyId)
                companyId = source->companyId;
        }
    }

    // The employee always comes from the active company, also when the company id came
    // from the source document: the signed-in user's own person there, else its primary
    // employee.
    if (company) {
        auto readEmployee = m_directories.employeeForNewDocuments(company->id);
        const std::optional<DirectoryEntity> employee = co_await std::move(readEmployee);
        if (employee) {
            const ColumnMap &v = employee->values;
            extra.set(QStringLiteral("employee_id"), employee->id);
            extra.set(QStringLiteral("employee_name"), v.value(QStringLiteral("full_name")));
            extra.set(QStringLiteral("employee_position"), v.value(QStringLiteral("position")));
            extra.set(QStringLiteral("employee_phone"), v.value(QStringLiteral("phone")));
            extra.set(QStringLiteral("employee_email"), v.value(QStringLiteral("email")));
            if (isWorkOrderFamily(type)) {
                extra.set(QStringLiteral("work_order_service_mechanic_id"), employee->id);
                extra.set(QStringLiteral("work_order_service_mechanic_name"), v.value(QStringLiteral("full_name")));
                extra.set(QStringLiteral("work_order_service_mechanic_position"), v.value(QStringLiteral("position")));
                extra.set(QStringLiteral("work_order_service_mechanic_phone"), v.value(QStringLiteral("phone")));
            }
        }
    }

    // The standard cost lines are written with the document: a failed creation leaves neither.
    DocumentRepository::ChildRowsWriter seed;
    if (isWorkOrderFamily(type)) {
        seed = [](SqlConnection &c, const ChangeRecorder &recorder, const QString &documentId) {
            if (WorkOrderRepository::seedStandardCostLinesIn(c, recorder, documentId))
                DocumentRepository::touchIn(c, recorder, documentId);
        };
    }
    auto insert = reusable ? m_documents.createReusableDraft(type, companyId, extra)
                           : m_documents.create(type, companyId, extra, seed);
    const QString id = co_await std::move(insert);
    co_return id;
}

} // namespace kelmor
