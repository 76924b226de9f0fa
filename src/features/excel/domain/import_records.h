#pragma once

#include "features/excel/domain/duplicate_mode.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/excel_schema.h"
#include "features/excel/domain/import_values.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The state of one imported row after validation and duplicate detection.
enum class ImportRowStatus { Valid, Warning, Error, Duplicate, WillUpdate, WillSkip };

// The value name the import error report writes: "valid", "warning", "error",
// "duplicate", "willUpdate", "willSkip".
QString importRowStatusName(ImportRowStatus status);

// One data row of an imported sheet.
struct ExcelImportRow {
    // The row's position in the rows the reader returned, plus 2 (the header is row 1).
    int rowNumber = 0;
    // Column name -> trimmed text, after normalisation.
    ImportValues values;
    ImportRowStatus status = ImportRowStatus::Valid;
    // Validation and duplicate messages, in the order they arose.
    QStringList messages;
    // The id of the existing directory row that this row duplicates.
    std::optional<QString> existingId;
    // For a row that repeats the key of an earlier row of the same workbook that is new:
    // that row's place in the preview's rows (a will-update row updates the row that one
    // inserts). -1 when none.
    qsizetype repeatsRow = -1;

    // A copy with new messages and status; the existing id changes only when one is given.
    ExcelImportRow copyWith(QStringList newMessages, ImportRowStatus newStatus,
                            std::optional<QString> newExistingId = std::nullopt) const;
};

// The result of reading and checking one workbook.
struct ExcelImportPreview {
    ExcelDataType type = ExcelDataType::Clients;
    // The workbook's full path and its base name.
    QString filePath;
    QString fileName;
    // The column list of `type`.
    QList<ExcelColumnDefinition> columns;
    // The column names the workbook's header row holds, as read. An update writes only
    // the stored columns these feed, so a column the workbook lacks keeps its value.
    QStringList sheetColumns;
    // In sheet order; empty when `error` is set.
    QList<ExcelImportRow> rows;
    DuplicateMode duplicateMode = DuplicateMode::SkipDuplicates;
    // A whole-file error, for example the missing-columns message.
    std::optional<QString> error;

    int rowsTotal() const { return int(rows.size()); }
    int rowsValid() const;
    // Rows with status warning, duplicate or will-update.
    int rowsWarnings() const;
    int rowsErrors() const;
    int rowsSkipped() const;
    // False with an error; else true when a row has a status other than error and will-skip.
    bool canImport() const;

    // A copy with a new row list, all else kept.
    ExcelImportPreview copyWith(QList<ExcelImportRow> newRows) const;
};

// A preview or an apply ran out of memory. It ended there: nothing was written (an apply
// rolls its transaction back), and the process goes on.
class ImportOutOfMemoryError : public std::runtime_error {
public:
    ImportOutOfMemoryError() : std::runtime_error("Not enough memory to import this workbook; nothing was imported") {}
};

// The outcome of applying a preview.
struct ImportApplyResult {
    ExcelDataType type = ExcelDataType::Clients;
    int rowsTotal = 0;
    // Inserted rows.
    int rowsSuccess = 0;
    int rowsUpdated = 0;
    int rowsSkipped = 0;
    int rowsFailed = 0;
    // The error workbook, when one was written.
    std::optional<QString> errorReportPath;
};

} // namespace kelmor
