#include "features/excel/data/import_error_report_service.h"

#include "core/common/local_time.h"
#include "core/common/off_loop.h"
#include "features/excel/data/excel_output.h"
#include "features/excel/data/import_report_entries.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace kelmor {
namespace {

// The minute's name, or the first of "_2", "_3", ... that no file has yet.
QString freeReportPath(const QDir &folder, const QString &stamp)
{
    const QString base = QStringLiteral("Kelmor_import_errors_") + stamp;
    QString path = folder.filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1_%2.xlsx").arg(base).arg(n));
    return path;
}

} // namespace

QString ImportErrorReportService::reportFolder()
{
    return excelFolder(QStringLiteral("errors"));
}

QCoro::Task<std::optional<QString>> ImportErrorReportService::createReport(ExcelImportPreview preview) const
{
    // Grouped off the event loop: a workbook may have a couple of hundred thousand rows.
    // The entries are moved out of the worker, not returned through its future, whose
    // store would keep a copy alive.
    std::optional<ImportReportEntries> grouped;
    auto grouping = runOffLoop([&grouped, &preview] { grouped.emplace(preview); });
    co_await std::move(grouping);
    if (grouped->isEmpty())
        co_return std::nullopt;
    const auto entries = std::make_shared<const ImportReportEntries>(std::move(*grouped));

    const QString path = freeReportPath(QDir(reportFolder()), localNow().toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
    // The entries are handed to the writer one at a time, so the sheet is never held whole.
    XlsxRowSource entryCells = [entries, next = qsizetype(0)](QStringList &cells) mutable {
        if (next == entries->size())
            return false;
        cells = entries->cells(next++);
        return true;
    };
    XlsxSheets sheets{
        XlsxSheet{QStringLiteral("errors"), {entries->header()}, std::move(entryCells)},
        XlsxSheet{QStringLiteral("metadata"),
                  {{QStringLiteral("file_name"), preview.fileName},
                   {QStringLiteral("import_type"), excelDataTypeStorage(preview.type)},
                   {QStringLiteral("created_at"), localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}}}};
    auto writing = m_workbooks.writeWorkbook(path, std::move(sheets));
    co_await std::move(writing);
    co_return path;
}

} // namespace kelmor
