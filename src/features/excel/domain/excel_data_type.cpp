/*
 * Lists the kinds of workbook data, maps them to and from storage strings, and tells which can be
 * imported. Reading a string back searches the list with the writing function, so a kind left out
 * of the list would read back as Clients.
 */
#include "features/excel/domain/excel_data_type.h"

namespace kelmor {

const QList<ExcelDataType> &allExcelDataTypes()
{
    static const QList<ExcelDataType> types{ExcelDataType::Clients, ExcelDataType::Equipment,
                                            ExcelDataType::DefectTemplates, ExcelDataType::Documents,
                                            ExcelDataType::DefectsReport};
    return types;
}

QString excelDataTypeStorage(ExcelDataType type)
{
    switch (type) {
    case ExcelDataType::Clients:
        break;
    case ExcelDataType::Equipment:
        return QStringLiteral("equipment");
    case ExcelDataType::DefectTemplates:
        return QStringLiteral("defect_templates");
    case ExcelDataType::Documents:
        return QStringLiteral("documents");
    case ExcelDataType::DefectsReport:
        return QStringLiteral("defects_report");
    }
    // Reached by Clients, and by a value outside the enum.
    return QStringLiteral("clients");
}

bool excelDataTypeImportable(ExcelDataType type)
{
    // Names the importable kinds, so a newly added kind is export-only until it is entered here.
    return type == ExcelDataType::Clients || type == ExcelDataType::Equipment ||
           type == ExcelDataType::DefectTemplates;
}

ExcelDataType excelDataTypeFromStorage(const std::optional<QString> &text)
{
    if (text) {
        for (ExcelDataType type : allExcelDataTypes()) {
            if (*text == excelDataTypeStorage(type))
                return type;
        }
    }
    return ExcelDataType::Clients;
}

} // namespace kelmor
