#pragma once

#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/excel_schema.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class XlsxWorkbookService;

// Writes the empty import template of an importable kind into "excel/templates" under
// the data root as "Kelmor_<storage>_template.xlsx": the schema's column names, a hint
// row below them (ExcelColumnDefinition::hint; the import passes over it), and a
// "metadata" sheet. A new template replaces the previous one.
class ExcelTemplateService {
public:
    explicit ExcelTemplateService(const XlsxWorkbookService &workbooks) : m_workbooks(workbooks) {}

    // The full path of the written template. Throws InvalidArgumentError ("type",
    // "Templates exist only for imports") for documents and the defects report, before
    // anything is written; folder and write failures reach the caller.
    QCoro::Task<QString> createTemplate(ExcelDataType type) const;

private:
    const XlsxWorkbookService &m_workbooks;
};

} // namespace kelmor
