#pragma once

#include "features/excel/domain/import_log_entry.h"
#include "features/excel/domain/import_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;
class SqlConnection;

// The `import_logs` table: one row per applied import. The table is not synchronised, so
// its rows are written without change records.
class ImportLogRepository {
public:
    explicit ImportLogRepository(AppDatabase &database) : m_database(database) {}

    // Inserts the log row of an applied preview through the caller's transaction and
    // returns its new id: the preview's kind, file and duplicate mode with the result's
    // counters and error report path.
    static QString create(SqlConnection &transaction, const ExcelImportPreview &preview,
                          const ImportApplyResult &result);

    // Every log row, newest first.
    QCoro::Task<QList<ImportLogEntry>> list();

private:
    AppDatabase &m_database;
};

} // namespace kelmor
