#pragma once

#include "features/excel/domain/excel_data_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;
class SqlConnection;
class XlsxWorkbookService;

// Writes a dated workbook of one kind into "excel/exports" under the data root:
// "Kelmor_<storage>_export_<yyyy-MM-dd>.xlsx" (local date), a data sheet named by the
// storage string with the kind's schema columns as its header, and a "metadata" sheet.
// A second export of a kind on one day replaces the first; the file is replaced whole,
// so a failed write keeps the older one.
class ExcelExportService {
public:
    ExcelExportService(AppDatabase &database, const XlsxWorkbookService &workbooks)
        : m_database(database), m_workbooks(workbooks)
    {
    }

    // The full path of the written workbook. Database, folder and write failures reach
    // the caller unchanged.
    QCoro::Task<QString> exportData(ExcelDataType type);

    // The header row and the data rows of a kind, read in one go on the database's
    // connection. A cell is the record's value of the column of that name: "" for a
    // missing column or NULL, text unchanged, numbers in plain decimal form.
    static QList<QStringList> exportRows(SqlConnection &connection, ExcelDataType type);

private:
    AppDatabase &m_database;
    const XlsxWorkbookService &m_workbooks;
};

} // namespace kelmor
