#pragma once

#include "features/excel/data/xlsx_workbook.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kelmor {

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
    // Reads the rows as `readRows` does and hands them to `use` on the reading thread,
    // so that work on them runs there too and the memory the rows free is what that work
    // allocates from. An exception of `use` reaches the caller like the reader's own.
    QCoro::Task<> readRowsWith(QString file, QString sheetName, std::function<void(XlsxRows)> use) const;

private:
    XlsxReadLimits m_limits;
};

} // namespace kelmor
