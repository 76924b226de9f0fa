#pragma once

#include "features/excel/domain/duplicate_mode.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/import_records.h"
#include "features/excel/domain/sheet_row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kelmor {

// Validates the rows of one sheet one after the other, as they come: what
// ExcelValidationService::validate does for a whole list, for rows that are still being
// read. Used from one thread at a time.
class ExcelSheetValidation {
public:
    // `headers` as for ExcelValidationService::validate. Missing required columns make the
    // preview's error at once; rows added then are let go unread.
    ExcelSheetValidation(ExcelDataType type, const QStringList &headers, QString filePath, QString fileName,
                         DuplicateMode duplicateMode);
    ~ExcelSheetValidation();
    ExcelSheetValidation(const ExcelSheetValidation &) = delete;
    ExcelSheetValidation &operator=(const ExcelSheetValidation &) = delete;

    // Room for `rows` rows in the preview.
    void reserve(qsizetype rows);
    // Validates the sheet's next data row (numbered from 2) and lets it go. A row whose
    // every cell holds its column's hint (ExcelColumnDefinition::hint, the second row of
    // the application's template) is no data: it is passed over and not counted, but it
    // keeps its number, so a row after it is numbered where the sheet shows it.
    void add(SheetRow row);
    // The preview of the rows added; the validation is spent.
    ExcelImportPreview takePreview();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Turns the rows read from a workbook into an import preview: every row is normalised
// (client types, names and tax numbers as they are kept, `storedInn`; defect-template
// category, severity and activity) and checked against the column schema of its kind.
// Row problems become messages and statuses; only missing required columns fail the whole
// file. Stateless and synchronous.
class ExcelValidationService {
public:
    // `headers` are the workbook's column names (trimmed, distinct, in header order) and
    // each of `rows` holds its texts by header index; the rows are let go one by one as
    // they are validated (move them in). A column the schema does not know is kept in a
    // row's values only where it holds a text. The required columns are looked for
    // in the header row itself, so a workbook of a header alone is read as having no rows;
    // a sheet without even a header row has no columns at all.
    ExcelImportPreview validate(ExcelDataType type, const QStringList &headers, QList<SheetRow> rows,
                                QString filePath, QString fileName, DuplicateMode duplicateMode) const;

    // The normalised copy of one row: every entry trimmed, then the rules of its kind.
    static QHash<QString, QString> normalize(ExcelDataType type, const QHash<QString, QString> &row);
    // "true" for true/1/yes/да, "false" for false/0/no/нет, "" for an empty text, and any
    // other text unchanged.
    static QString boolString(const QString &text);
};

} // namespace kelmor
