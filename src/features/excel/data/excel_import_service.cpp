#include "features/excel/data/excel_import_service.h"

#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include <QFileInfo>

#include <new>

namespace kelmor {

QCoro::Task<ExcelImportPreview> ExcelImportService::preview(QString filePath, ExcelDataType type,
                                                            DuplicateMode duplicateMode)
{
    if (!excelDataTypeImportable(type))
        throw InvalidArgumentError(QStringLiteral("type"), QStringLiteral("Unsupported import type"),
                                   excelDataTypeStorage(type));
    const QFileInfo file(filePath);
    if (!file.isFile())
        throw InvalidArgumentError(QStringLiteral("filePath"), QStringLiteral("Excel file not found"), filePath);

    try {
        ExcelImportPreview validated;
        {
            // The rows read are let go once validated, before the duplicates are marked.
            auto reading = m_workbooks.readRows(filePath, excelDataTypeStorage(type));
            XlsxRows read = co_await std::move(reading);
            validated = m_validation.validate(type, read.columns, std::move(read.rows), filePath, file.fileName(),
                                              duplicateMode);
        }
        if (validated.error)
            co_return validated;
        auto marking = m_duplicates.markDuplicates(std::move(validated));
        ExcelImportPreview marked = co_await std::move(marking);
        co_return marked;
    } catch (const std::bad_alloc &) {
        throw ImportOutOfMemoryError();
    }
}

} // namespace kelmor
