#include "features/excel/data/excel_import_service.h"

#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/data/import_identity_index.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/excel/domain/excel_validation_service.h"

#include <QFileInfo>

#include <exception>
#include <new>
#include <optional>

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
        // The stored rows' identity index is read on the database's thread while a worker
        // reads the sheet and validates its rows; the validation runs on the reading thread
        // so that the packed rows take the memory the sheet's rows free.
        auto indexRead = m_duplicates.readIndex(type);
        ExcelImportPreview validated;
        auto reading = m_workbooks.readRowsWith(
            filePath, excelDataTypeStorage(type),
            [&validated, type, filePath, fileName = file.fileName(), duplicateMode](XlsxRows read) {
                validated = ExcelValidationService().validate(type, read.columns, std::move(read.rows), filePath,
                                                              fileName, duplicateMode);
            });
        std::exception_ptr readFailure;
        try {
            co_await std::move(reading);
        } catch (...) {
            readFailure = std::current_exception();
        }
        // The index read is waited for whatever the sheet gave: it runs on the database,
        // which the caller may close once the preview is over. Its own failure counts only
        // where the rows are to be marked.
        std::optional<ImportIdentityIndex> index;
        std::exception_ptr indexFailure;
        try {
            index.emplace(co_await std::move(indexRead));
        } catch (...) {
            indexFailure = std::current_exception();
        }
        if (readFailure)
            std::rethrow_exception(readFailure);
        if (validated.error)
            co_return validated;
        if (indexFailure)
            std::rethrow_exception(indexFailure);
        co_return DuplicateDetectionService::markWith(*index, std::move(validated));
    } catch (const std::bad_alloc &) {
        throw ImportOutOfMemoryError();
    }
}

} // namespace kelmor
