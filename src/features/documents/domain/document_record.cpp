#include "features/documents/domain/document_record.h"

#include "core/database/column_reading.h"
#include "core/storage/app_paths.h"

#include <vector>

namespace kelmor {
namespace {

enum class Kind {
    Id,
    Type,
    Number,
    Status,
    Language,
    Text,
    CreatedAt,
    UpdatedAt,
    PdfGeneratedAt,
    PdfPath,
    PdfOutdated,
    Demo,
};

struct Column {
    const char *name;
    Kind kind;
    std::optional<QString> DocumentRecord::*text;
};

// Every carried column in table order; plain optional texts point at their field.
const std::vector<Column> &recordColumns()
{
    static const std::vector<Column> list{
        {"id", Kind::Id, nullptr},
        {"document_type", Kind::Type, nullptr},
        {"document_number", Kind::Number, nullptr},
        {"company_id", Kind::Text, &DocumentRecord::companyId},
        {"client_id", Kind::Text, &DocumentRecord::clientId},
        {"equipment_id", Kind::Text, &DocumentRecord::equipmentId},
        {"parent_document_id", Kind::Text, &DocumentRecord::parentDocumentId},
        {"status", Kind::Status, nullptr},
        {"language", Kind::Language, nullptr},
        {"inspection_basis", Kind::Text, &DocumentRecord::inspectionBasis},
        {"inspection_location", Kind::Text, &DocumentRecord::inspectionLocation},
        {"responsible_id", Kind::Text, &DocumentRecord::responsibleId},
        {"responsible_person_name", Kind::Text, &DocumentRecord::responsiblePersonName},
        {"responsible_person_position", Kind::Text, &DocumentRecord::responsiblePersonPosition},
        {"responsible_person_phone", Kind::Text, &DocumentRecord::responsiblePersonPhone},
        {"responsible_person_email", Kind::Text, &DocumentRecord::responsiblePersonEmail},
        {"responsible_person_comment", Kind::Text, &DocumentRecord::responsiblePersonComment},
        {"employee_id", Kind::Text, &DocumentRecord::employeeId},
        {"employee_name", Kind::Text, &DocumentRecord::employeeName},
        {"employee_position", Kind::Text, &DocumentRecord::employeePosition},
        {"employee_phone", Kind::Text, &DocumentRecord::employeePhone},
        {"employee_email", Kind::Text, &DocumentRecord::employeeEmail},
        {"employee_comment", Kind::Text, &DocumentRecord::employeeComment},
        {"external_employee_name", Kind::Text, &DocumentRecord::externalEmployeeName},
        {"external_employee_position", Kind::Text, &DocumentRecord::externalEmployeePosition},
        {"external_employee_phone", Kind::Text, &DocumentRecord::externalEmployeePhone},
        {"external_employee_comment", Kind::Text, &DocumentRecord::externalEmployeeComment},
        {"general_photo_comment", Kind::Text, &DocumentRecord::generalPhotoComment},
        {"conclusion", Kind::Text, &DocumentRecord::conclusion},
        {"agreement_status", Kind::Text, &DocumentRecord::agreementStatus},
        {"agreement_comment", Kind::Text, &DocumentRecord::agreementComment},
        {"repair_object_type", Kind::Text, &DocumentRecord::repairObjectType},
        {"repair_object_custom_type", Kind::Text, &DocumentRecord::repairObjectCustomType},
        {"repair_object_name", Kind::Text, &DocumentRecord::repairObjectName},
        {"repair_object_comment", Kind::Text, &DocumentRecord::repairObjectComment},
        {"work_order_request_date", Kind::Text, &DocumentRecord::workOrderRequestDate},
        {"work_order_customer_id", Kind::Text, &DocumentRecord::workOrderCustomerId},
        {"work_order_owner_id", Kind::Text, &DocumentRecord::workOrderOwnerId},
        {"work_order_service_mechanic_id", Kind::Text, &DocumentRecord::workOrderServiceMechanicId},
        {"work_order_service_mechanic_name", Kind::Text, &DocumentRecord::workOrderServiceMechanicName},
        {"work_order_service_mechanic_position", Kind::Text, &DocumentRecord::workOrderServiceMechanicPosition},
        {"work_order_service_mechanic_phone", Kind::Text, &DocumentRecord::workOrderServiceMechanicPhone},
        {"work_order_brand", Kind::Text, &DocumentRecord::workOrderBrand},
        {"work_order_machine_type_model_article", Kind::Text, &DocumentRecord::workOrderMachineTypeModelArticle},
        {"work_order_chassis_or_serial_number", Kind::Text, &DocumentRecord::workOrderChassisOrSerialNumber},
        {"work_order_operating_hours", Kind::Text, &DocumentRecord::workOrderOperatingHours},
        {"work_order_client_reported_issue", Kind::Text, &DocumentRecord::workOrderClientReportedIssue},
        {"work_order_note", Kind::Text, &DocumentRecord::workOrderNote},
        {"act_warranty_work", Kind::Text, &DocumentRecord::actWarrantyWork},
        {"act_paid_work", Kind::Text, &DocumentRecord::actPaidWork},
        {"act_start_date", Kind::Text, &DocumentRecord::actStartDate},
        {"act_end_date", Kind::Text, &DocumentRecord::actEndDate},
        {"act_commissioning_date", Kind::Text, &DocumentRecord::actCommissioningDate},
        {"act_warranty_period_from", Kind::Text, &DocumentRecord::actWarrantyPeriodFrom},
        {"act_warranty_period_to", Kind::Text, &DocumentRecord::actWarrantyPeriodTo},
        {"created_at", Kind::CreatedAt, nullptr},
        {"updated_at", Kind::UpdatedAt, nullptr},
        {"pdf_generated_at", Kind::PdfGeneratedAt, nullptr},
        {"pdf_path", Kind::PdfPath, nullptr},
        {"is_pdf_outdated", Kind::PdfOutdated, nullptr},
        {"is_demo", Kind::Demo, nullptr},
    };
    return list;
}

} // namespace

const QStringList &DocumentRecord::columnNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Column &column : recordColumns())
            list.append(QString::fromLatin1(column.name));
        return list;
    }();
    return names;
}

DocumentRecord DocumentRecord::fromMap(const ColumnMap &row)
{
    DocumentRecord record;
    for (const Column &column : recordColumns()) {
        const QString name = QString::fromLatin1(column.name);
        switch (column.kind) {
        case Kind::Id:
            record.id = columns::requiredText(row, name);
            break;
        case Kind::Type:
            record.documentType = documentTypeFromStorage(columns::requiredText(row, name));
            break;
        case Kind::Number:
            record.documentNumber = columns::textOr(row, name, QString(QLatin1String("")));
            break;
        case Kind::Status:
            record.status = documentStatusFromStorage(columns::requiredText(row, name));
            break;
        case Kind::Language:
            record.language = columns::textOr(row, name, QStringLiteral("ru"));
            break;
        case Kind::Text:
            record.*column.text = columns::optionalText(row, name);
            break;
        case Kind::CreatedAt:
            record.createdAt = columns::requiredTime(row, name);
            record.storedCreatedAt = row.value(name).toString();
            break;
        case Kind::UpdatedAt:
            record.updatedAt = columns::requiredTime(row, name);
            record.storedUpdatedAt = row.value(name).toString();
            break;
        case Kind::PdfGeneratedAt:
            record.pdfGeneratedAt = columns::optionalTime(row, name);
            break;
        case Kind::PdfPath:
            record.pdfPath = AppPaths::resolveOrNull(columns::optionalText(row, name));
            break;
        case Kind::PdfOutdated:
            record.isPdfOutdated = columns::flag(row, name);
            break;
        case Kind::Demo:
            record.isDemo = columns::flag(row, name);
            break;
        }
    }
    return record;
}

ColumnMap DocumentRecord::toMap() const
{
    ColumnMap map;
    for (const Column &column : recordColumns()) {
        const QString name = QString::fromLatin1(column.name);
        switch (column.kind) {
        case Kind::Id:
            map.set(name, id);
            break;
        case Kind::Type:
            map.set(name, documentTypeStorage(documentType));
            break;
        case Kind::Number:
            map.set(name, documentNumber.isNull() ? QString(QLatin1String("")) : documentNumber);
            break;
        case Kind::Status:
            map.set(name, documentStatusStorageValue(status));
            break;
        case Kind::Language:
            map.set(name, language);
            break;
        case Kind::Text:
            map.set(name, columns::nullable(this->*column.text));
            break;
        case Kind::CreatedAt:
            map.set(name, columns::timeValue(createdAt));
            break;
        case Kind::UpdatedAt:
            map.set(name, columns::timeValue(updatedAt));
            break;
        case Kind::PdfGeneratedAt:
            map.set(name, columns::timeValue(pdfGeneratedAt));
            break;
        case Kind::PdfPath:
            map.set(name, pdfPath ? QVariant(AppPaths::store(*pdfPath)) : QVariant());
            break;
        case Kind::PdfOutdated:
            map.set(name, qint64(isPdfOutdated ? 1 : 0));
            break;
        case Kind::Demo:
            map.set(name, qint64(isDemo ? 1 : 0));
            break;
        }
    }
    return map;
}

} // namespace kelmor
