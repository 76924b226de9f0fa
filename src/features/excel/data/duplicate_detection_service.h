#pragma once

#include "features/excel/domain/import_records.h"

#include <QCoro/QCoroTask>

namespace kelmor {

class AppDatabase;
class ClientIdentityIndex;
class ImportIdentityIndex;

// The last step of an import preview: marks every row that passed validation and
// matches a live row of its table by identity key, according to the duplicate mode, and
// warns about equipment whose named client does not exist. Reads the table's identity
// columns once and matches in memory; writes nothing. The marks reflect the database at
// preview time: rows of one workbook are never duplicates of each other.
class DuplicateDetectionService {
public:
    explicit DuplicateDetectionService(AppDatabase &database) : m_database(database) {}

    // A copy of the preview with its rows marked; all else kept. Database errors reach
    // the caller.
    QCoro::Task<ExcelImportPreview> markDuplicates(ExcelImportPreview preview);

    // The identity index of `type`'s live rows, read on the database's thread. Database
    // errors reach the caller.
    QCoro::Task<ImportIdentityIndex> readIndex(ExcelDataType type);

    // The marking itself, over an index already read.
    static ExcelImportPreview markWith(const ImportIdentityIndex &index, ExcelImportPreview preview);
    // The row with "Duplicate found" appended, its status set by `mode` (will-skip,
    // will-update or duplicate) and `existingId` set.
    static ExcelImportRow mark(const ExcelImportRow &row, DuplicateMode mode, const QString &existingId);
    // The row, or a copy warning that the client it names does not exist.
    static ExcelImportRow warnMissingEquipmentClient(const ExcelImportRow &row, const ClientIdentityIndex &clients);

private:
    AppDatabase &m_database;
};

} // namespace kelmor
