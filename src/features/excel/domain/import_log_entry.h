#pragma once

#include "core/database/column_map.h"
#include "features/excel/domain/excel_data_type.h"

#include <QString>

#include <optional>

namespace kelmor {

// One row of `import_logs` as the import log screen shows it.
struct ImportLogEntry {
    ExcelDataType type = ExcelDataType::Clients;
    std::optional<QString> fileName;
    int rowsTotal = 0;
    int rowsSuccess = 0;
    int rowsUpdated = 0;
    int rowsSkipped = 0;
    int rowsFailed = 0;
    std::optional<QString> errorReportPath;

    // Builds an entry from an `import_logs` row. Throws RecordReadError when a column
    // holds a value of another kind than text (id, import_type, file_path, file_name,
    // duplicate_mode, error_report_path, created_at) or integer (the counters; NULL reads
    // as 0), when id, import_type or created_at is missing, or when created_at is no
    // date and time.
    static ImportLogEntry fromMap(const ColumnMap &row);
};

} // namespace kelmor
