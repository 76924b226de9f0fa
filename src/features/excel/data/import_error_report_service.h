#pragma once

#include "features/excel/domain/import_records.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class XlsxWorkbookService;

// Writes the workbook of the rows an import leaves out (errors and skipped duplicates)
// into "excel/errors" under the data root, named "Kelmor_import_errors_" and the local
// minute. Two reports of one minute both stay: the later one gets "_2", "_3", ... Rows
// the report would write alike share one entry (ImportReportEntries), and the entries
// are handed to the writer one at a time, so the report grows with what it tells, never
// with the repeats of one row.
class ImportErrorReportService {
public:
    explicit ImportErrorReportService(const XlsxWorkbookService &workbooks) : m_workbooks(workbooks) {}

    // The full path of the written report, or none (and no folder or file made) when no
    // row has status error or will-skip. Folder and write failures reach the caller.
    QCoro::Task<std::optional<QString>> createReport(ExcelImportPreview preview) const;

    // The report folder, created with its missing parents.
    static QString reportFolder();

private:
    const XlsxWorkbookService &m_workbooks;
};

} // namespace kelmor
