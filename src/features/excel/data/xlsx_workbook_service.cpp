#include "features/excel/data/xlsx_workbook_service.h"

#include "features/excel/data/xlsx_reader.h"
#include "features/excel/data/xlsx_writer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <exception>

namespace kelmor {
namespace {

// Exceptions do not cross QtConcurrent as they are, so the worker hands them over.
struct ReadOutcome {
    XlsxRows rows;
    std::exception_ptr error;
};

ReadOutcome readNow(const QString &file, const QString &sheetName, const XlsxReadLimits &limits)
{
    ReadOutcome outcome;
    try {
        outcome.rows = readXlsxRows(file, sheetName, limits);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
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
    QFuture<ReadOutcome> reading = QtConcurrent::run(&readNow, file, sheetName, m_limits);
    // Awaited without its result, which is then taken out of the future: a copy would
    // keep the rows alive in the future's store (until its watcher is deleted) while the
    // caller validates them and means to let each row go as it is packed.
    co_await QFuture<void>(reading);
    ReadOutcome outcome = reading.takeResult();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.rows);
}

} // namespace kelmor
