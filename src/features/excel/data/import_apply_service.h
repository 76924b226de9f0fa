#pragma once

#include "core/sync/change_recorder.h"
#include "features/excel/domain/import_records.h"

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;
class ImportErrorReportService;
class SqlConnection;

// Writes a confirmed import preview into its directory table. The error report of the
// rows left out is written first; then one transaction inserts the new rows (plain
// INSERT, new ids), updates the live rows that update mode matched, records every write
// for synchronisation and adds the `import_logs` row. Any failure in the transaction
// rolls all of it back; the report file stays.
//
// An update changes only the stored columns that the workbook's header feeds: a column
// the workbook lacks keeps its stored value, and an equipment row whose client cannot
// be found keeps its stored client link. Column names come only from the fixed column
// lists of this service, never from header texts.
class ImportApplyService {
public:
    ImportApplyService(AppDatabase &database, const ImportErrorReportService &reports)
        : m_database(database), m_reports(reports)
    {
    }

    // Throws InvalidArgumentError ("type", "Unsupported import type") for a kind that
    // cannot be imported, before anything is written.
    QCoro::Task<ImportApplyResult> apply(ExcelImportPreview preview);

    // The stored value of an is_active text: 1 for true/1/yes/да in any case, else 0.
    static int flagValue(const QString &text);

private:
    AppDatabase &m_database;
    const ImportErrorReportService &m_reports;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
