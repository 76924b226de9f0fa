#pragma once

#include "features/excel/domain/excel_data_type.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelmor {

// The version text that every workbook the application writes carries in its metadata.
inline constexpr const char *kWorkbookAppVersion = "Kelmor v0.005";

// The folder "excel/<name>" under the data root, created with its missing parents.
// Throws XlsxFileError when it cannot be made.
QString excelFolder(const QString &name);

// The rows of a "metadata" sheet: `kindKey` ("export_type" or "template") with the
// kind's storage string, "created_at" with the local minute ("yyyy-MM-dd HH:mm") and
// "app_version".
QList<QStringList> workbookMetadataRows(const QString &kindKey, ExcelDataType type);

} // namespace kelmor
