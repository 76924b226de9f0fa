/*
 * Writes and reads the import history table. Inserting takes the caller's connection, so the log
 * row belongs to the same transaction as the imported data it describes, while listing goes
 * through the repository's own database and is awaited.
 */
#include "features/excel/data/import_log_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"

namespace kelmor {

QString ImportLogRepository::create(SqlConnection &transaction, const ExcelImportPreview &preview,
                                    const ImportApplyResult &result)
{
    const QString id = newUuidV4();
    // Values are bound by position, so this list must keep the order of the column names above it.
    // Without an error report an invalid QVariant is bound, which stores NULL rather than an empty
    // path.
    transaction.execute(
        QStringLiteral("INSERT INTO import_logs (id, import_type, file_path, file_name, rows_total, rows_success, "
                       "rows_updated, rows_skipped, rows_failed, duplicate_mode, error_report_path, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, excelDataTypeStorage(preview.type), preview.filePath, preview.fileName, result.rowsTotal,
         result.rowsSuccess, result.rowsUpdated, result.rowsSkipped, result.rowsFailed,
         duplicateModeStorage(preview.duplicateMode),
         result.errorReportPath ? QVariant(*result.errorReportPath) : QVariant(), localIsoNow()});
    return id;
}

QCoro::Task<QList<ImportLogEntry>> ImportLogRepository::list()
{
    auto read = m_database.run([](SqlConnection &c) {
        // rowid breaks ties between imports stamped in the same millisecond.
        return c.query(QStringLiteral("SELECT * FROM import_logs ORDER BY created_at DESC, rowid DESC"));
    });
    // Only the query runs inside the closure; the rows are turned into entries after the await.
    const std::vector<SqlRow> rows = co_await std::move(read);
    QList<ImportLogEntry> entries;
    entries.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows)
        entries.append(ImportLogEntry::fromMap(ColumnMap::fromRow(row)));
    co_return entries;
}

} // namespace kelmor
