#pragma once

#include "features/excel/data/xlsx_workbook.h"

namespace kelmor {

// Reads the rows of the sheet called `sheetName` (or of the first sheet when none has
// that name) on the calling thread, streaming each part as it is inflated. Elements are
// matched by namespace and local name, whatever prefix the file gives them. Throws
// XlsxFileError when the file cannot be read and XlsxFormatError for a workbook it
// refuses ("Sheet not found", "Sheet relation not found", sizes past `limits`, a DTD,
// malformed XML, a cell reference past "XFD", a shared-string index outside the table).
XlsxRows readXlsxRows(const QString &path, const QString &sheetName, const XlsxReadLimits &limits = {});

} // namespace kelmor
