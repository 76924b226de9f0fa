/*
 * Builds a two-sheet workbook from the schema alone, without reading the database, and writes it
 * to one fixed path per kind.
 */
#include "features/excel/data/excel_template_service.h"

#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/excel_output.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include <QDir>

namespace kelmor {

QCoro::Task<QString> ExcelTemplateService::createTemplate(ExcelDataType type) const
{
    // Checked first, so a refused kind does not even create the templates folder.
    if (!excelDataTypeImportable(type))
        throw InvalidArgumentError(QStringLiteral("type"), QStringLiteral("Templates exist only for imports"),
                                   excelDataTypeStorage(type));
    QStringList header;
    QStringList hints;
    // One pass fills both lists, which keeps each hint under its own column name.
    for (const ExcelColumnDefinition &column : ExcelSchema::columns(type)) {
        header.append(column.name);
        hints.append(column.hint());
    }
    const QString storage = excelDataTypeStorage(type);
    const QString path =
        QDir(excelFolder(QStringLiteral("templates"))).filePath(QStringLiteral("Kelmor_%1_template.xlsx").arg(storage));
    // The import looks for its sheet by this same storage string, so a filled-in template is found
    // under that name.
    XlsxSheets sheets{XlsxSheet{storage, {header, hints}},
                      XlsxSheet{QStringLiteral("metadata"), workbookMetadataRows(QStringLiteral("template"), type)}};
    auto writing = m_workbooks.writeWorkbook(path, std::move(sheets));
    co_await std::move(writing);
    co_return path;
}

} // namespace kelmor
