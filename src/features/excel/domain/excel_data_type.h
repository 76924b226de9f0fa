#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The kinds of data exchanged with workbooks, in the order they are listed. The storage
// string is what routes, sheet names, file names, metadata sheets and the `import_type`
// column of `import_logs` carry.
enum class ExcelDataType { Clients, Equipment, DefectTemplates, Documents, DefectsReport };

const QList<ExcelDataType> &allExcelDataTypes();
// "clients", "equipment", "defect_templates", "documents", "defects_report".
QString excelDataTypeStorage(ExcelDataType type);
// Clients, equipment and defect templates can be imported; the other two only exported.
bool excelDataTypeImportable(ExcelDataType type);
// The type whose storage string equals `text` exactly; anything else gives Clients.
ExcelDataType excelDataTypeFromStorage(const std::optional<QString> &text);

} // namespace kelmor
