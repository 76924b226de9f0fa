#include "features/excel/data/xlsx_workbook_service.h"

#include "core/common/off_loop.h"
#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_writer.h"

#include <QScopeGuard>

namespace kelmor {

QCoro::Task<> XlsxWorkbookService::writeWorkbook(QString file, XlsxSheets sheets) const
{
    auto writing = runOffLoop([&file, &sheets] { writeXlsxWorkbook(file, sheets); });
    co_await std::move(writing);
}

QCoro::Task<XlsxRows> XlsxWorkbookService::readRows(QString file, QString sheetName) const
{
    // The rows are moved out of the worker, not returned through its future, whose store
    // would keep a copy alive while the caller lets each row go as it is packed.
    XlsxRows rows;
    auto reading = runOffLoop([&rows, &file, &sheetName, this] { rows = readXlsxRows(file, sheetName, m_limits); });
    co_await std::move(reading);
    co_return rows;
}

QCoro::Task<> XlsxWorkbookService::readRowsInto(QString file, QString sheetName, XlsxRowSink &sink) const
{
    auto reading = runOffLoop([&sink, &file, &sheetName, this] {
        const auto ended = qScopeGuard([&sink] { sink.readEnded(); });
        readXlsxRowsInto(file, sheetName, m_limits, sink);
    });
    co_await std::move(reading);
}

} // namespace kelmor
