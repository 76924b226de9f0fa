#pragma once

#include "features/excel/data/xlsx_workbook.h"

#include <QCoro/QCoroTask>

namespace kelmor {

class XlsxRowSink;

// The application's workbook codec: writes sheets of text cells as an XLSX file that
// spreadsheet programs open (inline strings, one Arial 11 style, no shared strings), and
// reads the rows of one sheet of any workbook keyed by its header row. Both run off the
// UI thread and stream the parts, so a workbook of many thousand rows is never held as
// one text. Stateless apart from the read limits: one instance is shared.
class XlsxWorkbookService {
public:
    explicit XlsxWorkbookService(XlsxReadLimits limits = {}) : m_limits(limits) {}

    // Writes `sheets` to `file` (see writeXlsxWorkbook), replacing a file of that name.
    QCoro::Task<> writeWorkbook(QString file, XlsxSheets sheets) const;
    // The rows of the sheet called `sheetName`, or of the first sheet when no sheet has
    // that name (see readXlsxRows).
    QCoro::Task<XlsxRows> readRows(QString file, QString sheetName) const;
    // Reads as `readRows` does, handing the header and each row to `sink` on the reading
    // thread as they are read (see readXlsxRowsInto), and then `sink.readEnded()` there,
    // also when the reading failed.
    QCoro::Task<> readRowsInto(QString file, QString sheetName, XlsxRowSink &sink) const;

private:
    XlsxReadLimits m_limits;
};

} // namespace kelmor
