/*
 * Holds the column tables of the five workbook kinds. Small helpers build plain text columns, and
 * one function per kind joins them with the columns that are required or limited to certain
 * values. `columns` builds the tables once and hands out references. List order is header order,
 * so moving an entry moves the column in workbooks.
 */
#include "features/excel/domain/excel_schema.h"

namespace kelmor {

QString ExcelColumnDefinition::hint() const
{
    // The import recognises a template's hint row by comparing cells with this text, so after a
    // change of wording the hint rows of templates already handed out would be read as data. A
    // required text column without allowed values gives "required; string".
    QStringList parts{required ? QStringLiteral("required") : QStringLiteral("optional"), type};
    if (!allowedValues.isEmpty())
        parts.append(allowedValues.join(QLatin1Char('|')));
    return parts.join(QStringLiteral("; "));
}

} // namespace kelmor

namespace kelmor::ExcelSchema {
namespace {

ExcelColumnDefinition textDefinition(const char *name)
{
    // Names are read as Latin-1, so a name outside that set needs a QString literal instead.
    return ExcelColumnDefinition{QString::fromLatin1(name), false, QStringLiteral("string"), {}};
}

ExcelColumnDefinition required(const char *name)
{
    return ExcelColumnDefinition{QString::fromLatin1(name), true, QStringLiteral("string"), {}};
}

QList<ExcelColumnDefinition> texts(std::initializer_list<const char *> names)
{
    QList<ExcelColumnDefinition> list;
    for (const char *name : names)
        list.append(textDefinition(name));
    return list;
}

QList<ExcelColumnDefinition> clientColumns()
{
    // "person" and "company" are accepted spellings that normalisation turns into "private_person"
    // and "organization". No column is marked required, because a client's name may arrive in one
    // of several columns; validation checks it separately.
    QList<ExcelColumnDefinition> list{ExcelColumnDefinition{
        QStringLiteral("client_type"), false, QStringLiteral("string"),
        {QStringLiteral("organization"), QStringLiteral("private_person"), QStringLiteral("person"),
         QStringLiteral("company")}}};
    list += texts({"organization_name", "full_name", "inn", "phone", "email", "contact_person", "comment", "name",
                   "client_name", "contact_position", "address", "registration_number"});
    return list;
}

QList<ExcelColumnDefinition> equipmentColumns()
{
    QList<ExcelColumnDefinition> list = texts({"client_name", "client_inn", "equipment_type", "brand", "model", "vin",
                                               "chassis_number", "serial_number", "state_number", "inventory_number"});
    // Added on its own because it has another type word and must stand between `inventory_number`
    // and `comment`.
    list.append(ExcelColumnDefinition{QStringLiteral("operating_hours"), false, QStringLiteral("number_or_string"), {}});
    list.append(textDefinition("comment"));
    return list;
}

QList<ExcelColumnDefinition> defectTemplateColumns()
{
    // The two limited columns fail differently in validation: an unknown severity gives a warning
    // and becomes "medium", while an unknown `is_active` makes the row an error. Allowed values
    // must be lower case, as the cell is lowered before the lookup: "HIGH" matches "high".
    return {textDefinition("category"),
            required("defect_name"),
            textDefinition("defect_description"),
            textDefinition("default_recommendation"),
            ExcelColumnDefinition{QStringLiteral("severity"),
                                  false,
                                  QStringLiteral("string"),
                                  {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                                   QStringLiteral("critical")}},
            textDefinition("object_group"),
            ExcelColumnDefinition{QStringLiteral("is_active"),
                                  false,
                                  QStringLiteral("boolean"),
                                  {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"),
                                   QStringLiteral("0"), QStringLiteral("yes"), QStringLiteral("no"),
                                   QStringLiteral("да"), QStringLiteral("нет")}},
            textDefinition("comment")};
}

QList<ExcelColumnDefinition> documentColumns()
{
    QList<ExcelColumnDefinition> list{required("document_number")};
    list += texts({"document_type", "status", "created_at", "updated_at", "client_name", "equipment_name",
                   "employee_name", "inspection_location", "pdf_path", "is_pdf_outdated"});
    return list;
}

QList<ExcelColumnDefinition> defectsReportColumns()
{
    QList<ExcelColumnDefinition> list{required("document_number")};
    list += texts({"document_date", "client_name", "equipment_name", "defect_number", "object_group", "category",
                   "description", "severity", "recommendation", "comment", "photo_count"});
    return list;
}

} // namespace

const QList<ExcelColumnDefinition> &columns(ExcelDataType type)
{
    // All five tables are built on the first call, whichever kind is asked for, and live until the
    // program ends, so callers may keep the reference. Initialisation of local statics is
    // thread-safe.
    static const QList<ExcelColumnDefinition> clients = clientColumns();
    static const QList<ExcelColumnDefinition> equipment = equipmentColumns();
    static const QList<ExcelColumnDefinition> defectTemplates = defectTemplateColumns();
    static const QList<ExcelColumnDefinition> documents = documentColumns();
    static const QList<ExcelColumnDefinition> defectsReport = defectsReportColumns();
    switch (type) {
    case ExcelDataType::Clients:
        break;
    case ExcelDataType::Equipment:
        return equipment;
    case ExcelDataType::DefectTemplates:
        return defectTemplates;
    case ExcelDataType::Documents:
        return documents;
    case ExcelDataType::DefectsReport:
        return defectsReport;
    }
    // Clients lands here, as would a value outside the enum.
    return clients;
}

} // namespace kelmor::ExcelSchema
