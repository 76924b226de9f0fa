#include "features/excel/domain/import_log_entry.h"

#include "core/database/column_reading.h"

namespace kelmor {
namespace {

int counter(const ColumnMap &row, const char *column)
{
    return int(columns::optionalInteger(row, QString::fromLatin1(column)).value_or(0));
}

} // namespace

ImportLogEntry ImportLogEntry::fromMap(const ColumnMap &row)
{
    columns::requiredText(row, QStringLiteral("id"));
    columns::optionalText(row, QStringLiteral("file_path"));
    columns::optionalText(row, QStringLiteral("duplicate_mode"));
    columns::requiredTime(row, QStringLiteral("created_at"));

    ImportLogEntry entry;
    entry.type = excelDataTypeFromStorage(columns::requiredText(row, QStringLiteral("import_type")));
    entry.fileName = columns::optionalText(row, QStringLiteral("file_name"));
    entry.rowsTotal = counter(row, "rows_total");
    entry.rowsSuccess = counter(row, "rows_success");
    entry.rowsUpdated = counter(row, "rows_updated");
    entry.rowsSkipped = counter(row, "rows_skipped");
    entry.rowsFailed = counter(row, "rows_failed");
    entry.errorReportPath = columns::optionalText(row, QStringLiteral("error_report_path"));
    return entry;
}

} // namespace kelmor
