#include "features/excel/data/xlsx_workbook_service.h"

#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_writer.h"

#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>
#include <functional>

namespace kelmor {
namespace {

// Exceptions do not cross QtConcurrent as they are, so the worker hands them over.
std::exception_ptr readNow(const std::function<void()> &read)
{
    try {
        read();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs `read` on a worker thread and rethrows what it threw.
QCoro::Task<> readOnWorker(std::function<void()> read)
{
    QFuture<std::exception_ptr> reading = QtConcurrent::run(&readNow, std::move(read));
    const std::exception_ptr error = co_await reading;
    if (error)
        std::rethrow_exception(error);
}

std::exception_ptr writeNow(const QString &file, const XlsxSheets &sheets)
{
    try {
        writeXlsxWorkbook(file, sheets);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

QCoro::Task<> XlsxWorkbookService::writeWorkbook(QString file, XlsxSheets sheets) const
{
    QFuture<std::exception_ptr> writing = QtConcurrent::run(&writeNow, file, sheets);
    const std::exception_ptr error = co_await writing;
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<XlsxRows> XlsxWorkbookService::readRows(QString file, QString sheetName) const
{
    XlsxRows rows;
    co_await readOnWorker([&rows, &file, &sheetName, this] { rows = readXlsxRows(file, sheetName, m_limits); });
    co_return rows;
}

QCoro::Task<> XlsxWorkbookService::readRowsInto(QString file, QString sheetName, XlsxRowSink &sink) const
{
    co_await readOnWorker([&sink, &file, &sheetName, this] {
        const auto ended = qScopeGuard([&sink] { sink.readEnded(); });
        readXlsxRowsInto(file, sheetName, m_limits, sink);
    });
}

} // namespace kelmor
