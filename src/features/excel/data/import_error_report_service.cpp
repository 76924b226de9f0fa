#include "features/excel/data/import_error_report_service.h"

#include "core/common/local_time.h"
#include "features/excel/data/excel_output.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include <QDir>
#include <QFileInfo>

namespace kelmor {
namespace {

bool isReported(const ExcelImportRow &row)
{
    return row.status == ImportRowStatus::Error || row.status == ImportRowStatus::WillSkip;
}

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
    QList<QStringList> errorRows;
    QStringList header{QStringLiteral("row_number"), QStringLiteral("status"), QStringLiteral("reason")};
    for (const ExcelColumnDefinition &column : std::as_const(preview.columns))
        header.append(column.name);
    errorRows.append(header);
    // Read through a const view: the rows are shared with the caller's preview, and a
    // non-const walk would copy all of them.
    for (const ExcelImportRow &row : std::as_const(preview.rows)) {
        if (!isReported(row))
            continue;
        QStringList cells{QString::number(row.rowNumber), importRowStatusName(row.status),
                          row.messages.join(QStringLiteral("; "))};
        for (const ExcelColumnDefinition &column : std::as_const(preview.columns))
            cells.append(row.values.value(column.name));
        errorRows.append(std::move(cells));
    }
    if (errorRows.size() == 1)
        co_return std::nullopt;

    const QString path = freeReportPath(QDir(reportFolder()), localNow().toString(QStringLiteral("yyyy-MM-dd_HH-mm")));
    const XlsxSheets sheets{
        XlsxSheet{QStringLiteral("errors"), std::move(errorRows)},
        XlsxSheet{QStringLiteral("metadata"),
                  {{QStringLiteral("file_name"), preview.fileName},
                   {QStringLiteral("import_type"), excelDataTypeStorage(preview.type)},
                   {QStringLiteral("created_at"), localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm"))}}}};
    auto writing = m_workbooks.writeWorkbook(path, sheets);
    co_await std::move(writing);
    co_return path;
}

} // namespace kelmor
