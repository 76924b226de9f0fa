#pragma once

#include "core/database/column_map.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelmor {

// One row of `documents` as the application holds it. Each field is named after its
// column; an absent optional is SQL NULL. The older work-order contact and completion
// columns, the server's number and the synchronisation columns are not carried, so that
// reading and writing a record leaves them alone.
struct DocumentRecord {
    QString id;
    DocumentType documentType = DocumentType::DefectReport;
    QString documentNumber;
    std::optional<QString> companyId;
    std::optional<QString> clientId;
    std::optional<QString> equipmentId;
    std::optional<QString> parentDocumentId;
    DocumentStatus status = DocumentStatus::Draft;
    QString language = QStringLiteral("ru");
    std::optional<QString> inspectionBasis;
    std::optional<QString> inspectionLocation;
    std::optional<QString> responsibleId;
    std::optional<QString> responsiblePersonName;
    std::optional<QString> responsiblePersonPosition;
    std::optional<QString> responsiblePersonPhone;
    std::optional<QString> responsiblePersonEmail;
    std::optional<QString> responsiblePersonComment;
    std::optional<QString> employeeId;
    std::optional<QString> employeeName;
    std::optional<QString> employeePosition;
    std::optional<QString> employeePhone;
    std::optional<QString> employeeEmail;
    std::optional<QString> employeeComment;
    std::optional<QString> externalEmployeeName;
    std::optional<QString> externalEmployeePosition;
    std::optional<QString> externalEmployeePhone;
    std::optional<QString> externalEmployeeComment;
    std::optional<QString> generalPhotoComment;
    std::optional<QString> conclusion;
    std::optional<QString> agreementStatus;
    std::optional<QString> agreementComment;
    std::optional<QString> repairObjectType;
    std::optional<QString> repairObjectCustomType;
    std::optional<QString> repairObjectName;
    std::optional<QString> repairObjectComment;
    std::optional<QString> workOrderRequestDate;
    std::optional<QString> workOrderCustomerId;
    std::optional<QString> workOrderOwnerId;
    std::optional<QString> workOrderServiceMechanicId;
    std::optional<QString> workOrderServiceMechanicName;
    std::optional<QString> workOrderServiceMechanicPosition;
    std::optional<QString> workOrderServiceMechanicPhone;
    std::optional<QString> workOrderBrand;
    std::optional<QString> workOrderMachineTypeModelArticle;
    std::optional<QString> workOrderChassisOrSerialNumber;
    std::optional<QString> workOrderOperatingHours;
    std::optional<QString> workOrderClientReportedIssue;
    std::optional<QString> workOrderNote;
    std::optional<QString> actWarrantyWork;
    std::optional<QString> actPaidWork;
    std::optional<QString> actStartDate;
    std::optional<QString> actEndDate;
    std::optional<QString> actCommissioningDate;
    std::optional<QString> actWarrantyPeriodFrom;
    std::optional<QString> actWarrantyPeriodTo;
    QDateTime createdAt;
    QDateTime updatedAt;
    // The two times as the row holds them (local time without a zone, or with one when
    // they arrived through sync); empty for a record not read from a row. Searches match
    // these, not a conversion that depends on the zone of the reader.
    QString storedCreatedAt;
    QString storedUpdatedAt;
    std::optional<QDateTime> pdfGeneratedAt;
    // Absolute path of the last PDF; stored relative to the data root.
    std::optional<QString> pdfPath;
    bool isPdfOutdated = false;
    bool isDemo = false;

    // Throws RecordReadError when `id`, `document_type`, `status`, `created_at` or
    // `updated_at` is missing, a column holds a value of the wrong kind, or a time is no
    // ISO-8601 text. Unknown type and status strings read as DefectReport and Draft.
    static DocumentRecord fromMap(const ColumnMap &row);
    // Exactly the carried columns, in table order.
    ColumnMap toMap() const;

    // The carried columns, in table order.
    static const QStringList &columnNames();
};

} // namespace kelmor
