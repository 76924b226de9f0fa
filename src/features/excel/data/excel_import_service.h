#pragma once

#include "features/excel/domain/duplicate_mode.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/import_records.h"

#include <QCoro/QCoroTask>

namespace kelmor {

class DuplicateDetectionService;
class XlsxWorkbookService;

// The first step of an import: reads the sheet of an importable kind from a workbook,
// validates and normalises its rows and marks the duplicates of live rows. Touches no
// data; a new preview is computed from the file on each call.
class ExcelImportService {
public:
    ExcelImportService(const XlsxWorkbookService &workbooks, DuplicateDetectionService &duplicates)
        : m_workbooks(workbooks), m_duplicates(duplicates)
    {
    }

    // Throws InvalidArgumentError ("type", "Unsupported import type") for documents and
    // the defects report, and ("filePath", "Excel file not found") when no file is at the
    // path, before anything is read. The reader's format and file errors and database
    // errors reach the caller. Missing required columns come back as the preview's error.
    QCoro::Task<ExcelImportPreview> preview(QString filePath, ExcelDataType type, DuplicateMode duplicateMode);

private:
    const XlsxWorkbookService &m_workbooks;
    DuplicateDetectionService &m_duplicates;
};

} // namespace kelmor
