#include "features/documents/domain/block_edit_fields.h"

#include <functional>

namespace kelmor {

namespace {

using Spec = BlockFieldSpec;

QList<BlockFieldSpec> responsibleSpecs()
{
    return {{QStringLiteral("responsible_person_name"), QStringLiteral("name"), 1},
            {QStringLiteral("responsible_person_position"), QStringLiteral("position"), 1},
            {QStringLiteral("responsible_person_phone"), QStringLiteral("phone"), 1, BlockFieldInput::Phone},
            {QStringLiteral("responsible_person_email"), QStringLiteral("email"), 1},
            {QStringLiteral("responsible_person_comment"), QStringLiteral("comment"), 3}};
}

// The fields of a work order's blocks; `act` adds those of a work completion act.
QList<BlockFieldSpec> workOrderSpecs(DocumentBlock block, bool act)
{
    QList<BlockFieldSpec> specs;
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
        specs = {{QStringLiteral("document_number"), QStringLiteral("work_order_number"), 1},
                 {QStringLiteral("work_order_request_date"), QStringLiteral("request_date"), 1,
                  BlockFieldInput::Date}};
        if (act)
            specs += QList<BlockFieldSpec>{
                {QStringLiteral("act_warranty_work"), QStringLiteral("warranty_work"), 1, BlockFieldInput::YesNo},
                {QStringLiteral("act_paid_work"), QStringLiteral("paid_work"), 1, BlockFieldInput::YesNo},
                {QStringLiteral("act_start_date"), QStringLiteral("work_start_date"), 1, BlockFieldInput::Date},
                {QStringLiteral("act_end_date"), QStringLiteral("work_end_date"), 1, BlockFieldInput::Date}};
        return specs + responsibleSpecs();
    case DocumentBlock::WorkOrderMachine:
        specs = {{QStringLiteral("work_order_brand"), QStringLiteral("brand"), 1},
                 {QStringLiteral("work_order_machine_type_model_article"), QStringLiteral("machine_type_model_article"),
                  1},
                 {QStringLiteral("work_order_chassis_or_serial_number"), QStringLiteral("chassis_or_serial_number"), 1},
                 {QStringLiteral("work_order_operating_hours"), QStringLiteral("operating_hours"), 1}};
        if (act)
            specs += QList<BlockFieldSpec>{{QStringLiteral("act_commissioning_date"),
                                            QStringLiteral("commissioning_date"), 1, BlockFieldInput::DateWide},
                                           {QStringLiteral("act_warranty_period_from"),
                                            QStringLiteral("warranty_period_from"), 1, BlockFieldInput::DateWide},
                                           {QStringLiteral("act_warranty_period_to"),
                                            QStringLiteral("warranty_period_to"), 1, BlockFieldInput::DateWide}};
        return specs;
    case DocumentBlock::WorkOrderClientInfo:
        return {{QStringLiteral("work_order_client_reported_issue"), QStringLiteral("client_reported_issue"), 4}};
    case DocumentBlock::WorkOrderNote:
        return {{QStringLiteral("work_order_note"), QStringLiteral("note"), 4}};
    default:
        return {};
    }
}

// The text columns some block edits, with how to read each from the record.
const QHash<QString, std::function<std::optional<QString>(const DocumentRecord &)>> &textColumnReaders()
{
    using R = DocumentRecord;
    static const QHash<QString, std::function<std::optional<QString>(const R &)>> readers{
        {QStringLiteral("responsible_person_name"), [](const R &d) { return d.responsiblePersonName; }},
        {QStringLiteral("responsible_person_position"), [](const R &d) { return d.responsiblePersonPosition; }},
        {QStringLiteral("responsible_person_phone"), [](const R &d) { return d.responsiblePersonPhone; }},
        {QStringLiteral("responsible_person_email"), [](const R &d) { return d.responsiblePersonEmail; }},
        {QStringLiteral("responsible_person_comment"), [](const R &d) { return d.responsiblePersonComment; }},
        {QStringLiteral("employee_name"), [](const R &d) { return d.employeeName; }},
        {QStringLiteral("employee_position"), [](const R &d) { return d.employeePosition; }},
        {QStringLiteral("employee_phone"), [](const R &d) { return d.employeePhone; }},
        {QStringLiteral("employee_email"), [](const R &d) { return d.employeeEmail; }},
        {QStringLiteral("employee_comment"), [](const R &d) { return d.employeeComment; }},
        {QStringLiteral("external_employee_name"), [](const R &d) { return d.externalEmployeeName; }},
        {QStringLiteral("external_employee_position"), [](const R &d) { return d.externalEmployeePosition; }},
        {QStringLiteral("external_employee_phone"), [](const R &d) { return d.externalEmployeePhone; }},
        {QStringLiteral("external_employee_comment"), [](const R &d) { return d.externalEmployeeComment; }},
        {QStringLiteral("inspection_basis"), [](const R &d) { return d.inspectionBasis; }},
        {QStringLiteral("inspection_location"), [](const R &d) { return d.inspectionLocation; }},
        {QStringLiteral("general_photo_comment"), [](const R &d) { return d.generalPhotoComment; }},
        {QStringLiteral("conclusion"), [](const R &d) { return d.conclusion; }},
        {QStringLiteral("agreement_status"), [](const R &d) { return d.agreementStatus; }},
        {QStringLiteral("agreement_comment"), [](const R &d) { return d.agreementComment; }},
        {QStringLiteral("repair_object_type"), [](const R &d) { return d.repairObjectType; }},
        {QStringLiteral("repair_object_custom_type"), [](const R &d) { return d.repairObjectCustomType; }},
        {QStringLiteral("repair_object_name"), [](const R &d) { return d.repairObjectName; }},
        {QStringLiteral("repair_object_comment"), [](const R &d) { return d.repairObjectComment; }},
        {QStringLiteral("document_number"), [](const R &d) { return d.documentNumber; }},
        {QStringLiteral("work_order_request_date"), [](const R &d) { return d.workOrderRequestDate; }},
        {QStringLiteral("work_order_brand"), [](const R &d) { return d.workOrderBrand; }},
        {QStringLiteral("work_order_machine_type_model_article"),
         [](const R &d) { return d.workOrderMachineTypeModelArticle; }},
        {QStringLiteral("work_order_chassis_or_serial_number"),
         [](const R &d) { return d.workOrderChassisOrSerialNumber; }},
        {QStringLiteral("work_order_operating_hours"), [](const R &d) { return d.workOrderOperatingHours; }},
        {QStringLiteral("work_order_client_reported_issue"), [](const R &d) { return d.workOrderClientReportedIssue; }},
        {QStringLiteral("work_order_note"), [](const R &d) { return d.workOrderNote; }},
        {QStringLiteral("act_warranty_work"), [](const R &d) { return d.actWarrantyWork; }},
        {QStringLiteral("act_paid_work"), [](const R &d) { return d.actPaidWork; }},
        {QStringLiteral("act_start_date"), [](const R &d) { return d.actStartDate; }},
        {QStringLiteral("act_end_date"), [](const R &d) { return d.actEndDate; }},
        {QStringLiteral("act_commissioning_date"), [](const R &d) { return d.actCommissioningDate; }},
        {QStringLiteral("act_warranty_period_from"), [](const R &d) { return d.actWarrantyPeriodFrom; }},
        {QStringLiteral("act_warranty_period_to"), [](const R &d) { return d.actWarrantyPeriodTo; }},
    };
    return readers;
}

// Never a null string: the database binds a null string as NULL, and a cleared text
// must be stored as "".
QString storedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("") : trimmed;
}

QVariant idValue(const std::optional<QString> &id)
{
    return id && !id->isEmpty() ? QVariant(*id) : QVariant();
}

} // namespace

QList<BlockFieldSpec> blockFieldSpecs(DocumentBlock block, DocumentType type)
{
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
    case DocumentBlock::WorkOrderMachine:
    case DocumentBlock::WorkOrderClientInfo:
    case DocumentBlock::WorkOrderNote:
        return workOrderSpecs(block, type == DocumentType::WorkCompletionAct);
    case DocumentBlock::Client:
    case DocumentBlock::ResponsiblePerson:
        return responsibleSpecs();
    case DocumentBlock::Employee:
        return {{QStringLiteral("employee_name"), QStringLiteral("name"), 1},
                {QStringLiteral("employee_position"), QStringLiteral("position"), 1},
                {QStringLiteral("employee_phone"), QStringLiteral("phone"), 1},
                {QStringLiteral("employee_email"), QStringLiteral("email"), 1},
                {QStringLiteral("employee_comment"), QStringLiteral("comment"), 3},
                {QStringLiteral("external_employee_name"), QStringLiteral("fullName"), 1},
                {QStringLiteral("external_employee_position"), QStringLiteral("position"), 1},
                {QStringLiteral("external_employee_phone"), QStringLiteral("phone"), 1},
                {QStringLiteral("external_employee_comment"), QStringLiteral("comment"), 3}};
    case DocumentBlock::InspectionBasis:
        return {{QStringLiteral("inspection_basis"), QStringLiteral("inspectionBasis"), 3}};
    case DocumentBlock::InspectionLocation:
        return {{QStringLiteral("inspection_location"), QStringLiteral("inspectionLocation"), 2}};
    case DocumentBlock::RepairObject:
        return {{QStringLiteral("repair_object_type"), QStringLiteral("repair_object_type"), 1},
                {QStringLiteral("repair_object_custom_type"), QStringLiteral("custom_repair_object_type"), 1},
                {QStringLiteral("repair_object_name"), QStringLiteral("part_number_or_full_name"), 1},
                {QStringLiteral("repair_object_comment"), QStringLiteral("repair_object_comment"), 3}};
    case DocumentBlock::Photos:
        return {{QStringLiteral("general_photo_comment"), QStringLiteral("photosBeforeDefectInspectionComment"), 3}};
    case DocumentBlock::Conclusion:
        return {{QStringLiteral("conclusion"), QStringLiteral("conclusion"), 4}};
    case DocumentBlock::Agreement:
        return {{QStringLiteral("agreement_status"), QStringLiteral("agreementStatus"), 1},
                {QStringLiteral("agreement_comment"), QStringLiteral("agreementComment"), 3}};
    default:
        return {};
    }
}

QStringList blockEditColumns(DocumentBlock block)
{
    QStringList columns;
    for (const BlockFieldSpec &spec : blockFieldSpecs(block, DocumentType::WorkCompletionAct))
        columns.append(spec.column);
    return columns;
}

std::optional<QString> blockRecordColumn(DocumentBlock block)
{
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
        return QStringLiteral("work_order_customer_id");
    case DocumentBlock::WorkOrderMachine:
        return QStringLiteral("equipment_id");
    case DocumentBlock::Company:
        return QStringLiteral("company_id");
    case DocumentBlock::Client:
        return QStringLiteral("client_id");
    case DocumentBlock::Equipment:
        return QStringLiteral("equipment_id");
    default:
        return std::nullopt;
    }
}

const QStringList &responsiblePersonColumns()
{
    static const QStringList columns{QStringLiteral("responsible_person_name"),
                                     QStringLiteral("responsible_person_position"),
                                     QStringLiteral("responsible_person_phone"),
                                     QStringLiteral("responsible_person_email"),
                                     QStringLiteral("responsible_person_comment")};
    return columns;
}

const QStringList &employeeColumns()
{
    static const QStringList columns{QStringLiteral("employee_name"), QStringLiteral("employee_position"),
                                     QStringLiteral("employee_phone"), QStringLiteral("employee_email"),
                                     QStringLiteral("employee_comment")};
    return columns;
}

const QStringList &externalEmployeeColumns()
{
    static const QStringList columns{QStringLiteral("external_employee_name"),
                                     QStringLiteral("external_employee_position"),
                                     QStringLiteral("external_employee_phone"),
                                     QStringLiteral("external_employee_comment")};
    return columns;
}

QString documentTextColumn(const DocumentRecord &document, const QString &column)
{
    const auto reader = textColumnReaders().constFind(column);
    if (reader == textColumnReaders().cend())
        return QString();
    return (*reader)(document).value_or(QString());
}

BlockSelection blockSelectionOf(DocumentBlock block, const DocumentRecord &document)
{
    BlockSelection selection;
    if (const auto column = blockRecordColumn(block)) {
        const QVariant value = document.toMap().value(*column);
        if (value.isValid())
            selection.recordId = value.toString();
    }
    if (block == DocumentBlock::WorkOrderMainInfo && !document.workOrderCustomerId)
        selection.recordId = document.clientId;
    selection.ownerId = document.workOrderOwnerId;
    selection.responsibleId = document.responsibleId;
    selection.employeeId = document.employeeId;
    for (const QString &column : externalEmployeeColumns())
        if (!documentTextColumn(document, column).trimmed().isEmpty())
            selection.externalEmployeeShown = true;
    return selection;
}

ColumnMap blockIdsToComplete(DocumentBlock block, const DocumentRecord &document)
{
    ColumnMap missing;
    if (block != DocumentBlock::WorkOrderMainInfo)
        return missing;
    const QVariant customer = idValue(blockSelectionOf(block, document).recordId);
    const ColumnMap stored = document.toMap();
    for (const QString &column : {QStringLiteral("work_order_customer_id"), QStringLiteral("client_id")}) {
        const QVariant before = stored.value(column);
        if (before.isValid() != customer.isValid() || before.toString() != customer.toString())
            missing.set(column, customer);
    }
    return missing;
}

ColumnMap blockSaveValues(DocumentBlock block, const QHash<QString, QString> &texts, const BlockSelection &selection,
                          DocumentType type)
{
    ColumnMap values;
    switch (block) {
    case DocumentBlock::WorkOrderMainInfo:
        // The customer is also the document's client.
        values.set(QStringLiteral("work_order_customer_id"), idValue(selection.recordId));
        values.set(QStringLiteral("client_id"), idValue(selection.recordId));
        values.set(QStringLiteral("work_order_owner_id"), idValue(selection.ownerId));
        values.set(QStringLiteral("responsible_id"), idValue(selection.responsibleId));
        break;
    case DocumentBlock::WorkOrderMachine:
        values.set(QStringLiteral("equipment_id"), idValue(selection.recordId));
        break;
    case DocumentBlock::Company:
        values.set(QStringLiteral("company_id"), idValue(selection.recordId));
        break;
    case DocumentBlock::Client:
        values.set(QStringLiteral("client_id"), idValue(selection.recordId));
        values.set(QStringLiteral("responsible_id"), idValue(selection.responsibleId));
        break;
    case DocumentBlock::ResponsiblePerson:
        values.set(QStringLiteral("responsible_id"), idValue(selection.responsibleId));
        break;
    case DocumentBlock::Employee:
        values.set(QStringLiteral("employee_id"), idValue(selection.employeeId));
        break;
    case DocumentBlock::Equipment:
        values.set(QStringLiteral("equipment_id"), idValue(selection.recordId));
        break;
    default:
        break;
    }
    for (const BlockFieldSpec &spec : blockFieldSpecs(block, type))
        values.set(spec.column, storedText(texts.value(spec.column)));
    if (block == DocumentBlock::RepairObject &&
        values.value(QStringLiteral("repair_object_type")).toString() != QStringLiteral("custom"))
        values.set(QStringLiteral("repair_object_custom_type"), QStringLiteral(""));
    if (block == DocumentBlock::Employee && !selection.externalEmployeeShown) {
        for (const QString &column : externalEmployeeColumns())
            values.set(column, QStringLiteral(""));
    }
    return values;
}

ColumnMap changedBlockValues(const ColumnMap &values, const ColumnMap &saved)
{
    ColumnMap changed;
    for (const auto &[column, value] : values.entries()) {
        const QVariant before = saved.value(column);
        const bool same = saved.contains(column) && before.isValid() == value.isValid() &&
                          (!value.isValid() || before.toString() == value.toString());
        if (!same)
            changed.set(column, value);
    }
    return changed;
}

} // namespace kelmor
