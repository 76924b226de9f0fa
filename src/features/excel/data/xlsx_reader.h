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

// Takes the rows of a sheet as the reader makes them, on the reading thread.
class XlsxRowSink {
public:
    virtual ~XlsxRowSink() = default;
    // The header row, as XlsxRows::header and XlsxRows::columns hold it; `rowBound` is at
    // least the number of data rows to come. Not called for a sheet without rows.
    virtual void headerRead(const QStringList &header, const QStringList &columns, qsizetype rowBound) = 0;
    // The next data row, as XlsxRows::rows holds it.
    virtual void rowRead(SheetRow row) = 0;
    // The reading ended, the sheet read whole or not: no more rows come. Called by
    // XlsxWorkbookService::readRowsInto, on the reading thread.
    virtual void readEnded() {}
};

// Reads as readXlsxRows does, handing the header and each data row to `sink` as they are
// read.
void readXlsxRowsInto(const QString &path, const QString &sheetName, const XlsxReadLimits &limits,
                      XlsxRowSink &sink);

} // namespace kelmor
