#pragma once

#include "features/excel/data/xlsx_workbook.h"

namespace kelmor {

// Writes the workbook to `path` on the calling thread: the parent folder is created with
// its missing ancestors, the parts are streamed into a Deflate ZIP (UTF-8 names, mode
// 0644, the current time) in a temporary file beside the target, which then replaces any
// file of that name once it is complete and flushed to disk. Throws XlsxFileError when a
// folder or the file cannot be written and std::invalid_argument for two sheets of one
// name; the target is then left as it was.
void writeXlsxWorkbook(const QString &path, const XlsxSheets &sheets);

} // namespace kelmor
