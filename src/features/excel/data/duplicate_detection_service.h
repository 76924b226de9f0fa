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
// preview time. In the skip and update modes a row whose key matches no stored row but
// repeats an earlier row of the workbook that the import writes is marked as that row's
// duplicate, as it would be once that row is stored; creating new rows writes both.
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
    // The row marked as `mode` says, as the duplicate of `earlier`, the row at
    // `earlierPlace` of the same workbook: of the stored row that one updates, or else of
    // the row it inserts (or that the one it repeats inserts).
    static ExcelImportRow markRepeat(const ExcelImportRow &row, DuplicateMode mode, const ExcelImportRow &earlier,
                                     qsizetype earlierPlace);
    // The row, or a copy warning that the client it names does not exist.
    static ExcelImportRow warnMissingEquipmentClient(const ExcelImportRow &row, const ClientIdentityIndex &clients);

private:
    AppDatabase &m_database;
};

} // namespace kelmor
