#include "features/excel/data/excel_import_service.h"

#include "core/common/off_loop.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/data/import_identity_index.h"
#include "features/excel/data/import_row_queue.h"
#include "features/excel/data/xlsx_workbook_service.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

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
        // The stored rows' identity index is read on the database's thread while one
        // worker reads the sheet and another validates its rows as they are read. The
        // reading starts first: the validation waits for rows, never the reading for it.
        auto indexRead = m_duplicates.readIndex(type);
        ImportRowQueue rows(type, filePath, file.fileName(), duplicateMode);
        auto reading = m_workbooks.readRowsInto(filePath, excelDataTypeStorage(type), rows);
        QFuture<void> validating = QtConcurrent::run([&rows] { rows.validate(); });
        std::exception_ptr readFailure;
        try {
            co_await std::move(reading);
        } catch (...) {
            readFailure = std::current_exception();
        }
        co_await validating;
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
        ExcelImportPreview validated = rows.takePreview();
        if (validated.error)
            co_return validated;
        if (indexFailure)
            std::rethrow_exception(indexFailure);
        ExcelImportPreview marked = DuplicateDetectionService::markWith(*index, std::move(validated));
        // The index of a large table is many small allocations: they are freed on the
        // thread pool, not on the event loop that awaits the preview.
        releaseOffLoop(std::move(*index));
        co_return marked;
    } catch (const std::bad_alloc &) {
        throw ImportOutOfMemoryError();
    }
}

} // namespace kelmor
