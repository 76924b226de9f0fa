#include "features/excel/data/xlsx_workbook_service.h"

#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_writer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>

namespace kelmor {
namespace {

// Exceptions do not cross QtConcurrent as they are, so the worker hands them over.
std::exception_ptr readNow(const QString &file, const QString &sheetName, const XlsxReadLimits &limits,
                           const std::function<void(XlsxRows)> &use)
{
    try {
        use(readXlsxRows(file, sheetName, limits));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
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
    co_await readRowsWith(std::move(file), std::move(sheetName), [&rows](XlsxRows read) { rows = std::move(read); });
    co_return rows;
}

QCoro::Task<> XlsxWorkbookService::readRowsWith(QString file, QString sheetName,
                                               std::function<void(XlsxRows)> use) const
{
    QFuture<std::exception_ptr> reading = QtConcurrent::run(&readNow, file, sheetName, m_limits, use);
    const std::exception_ptr error = co_await reading;
    if (error)
        std::rethrow_exception(error);
}

} // namespace kelmor
