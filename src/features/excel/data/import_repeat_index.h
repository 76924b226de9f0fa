#pragma once

#include "features/excel/data/import_identity_index.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/import_records.h"

#include <QHash>
#include <QList>

#include <optional>
#include <vector>

namespace kelmor {

// The rows of one workbook that the import writes, by the identity keys it stores them
// under, so that a later row whose key repeats one of them is found as a stored row would
// be once that one is written. Holds a hash of each key and the place of the first row
// remembered under it, never the key texts: a row found is checked against its own
// values.
class ImportRepeatIndex {
public:
    // `rows` outlives the index; the values of the rows remembered may not change.
    ImportRepeatIndex(ExcelDataType type, const QList<ExcelImportRow> &rows);

    // Remembers the row at `place`, which the import writes, under its keys; a key
    // already remembered keeps its first row.
    void remember(qsizetype place);
    // The place of the first row remembered under the lookup key of the row at `place`;
    // none when there is none.
    std::optional<qsizetype> find(qsizetype place) const;

private:
    ExcelDataType m_type;
    const QList<ExcelImportRow> &m_rows;
    size_t m_seed;
    // The kind of key each row is looked up by (-1 for none), and the kinds some row is
    // looked up by: only those are remembered.
    std::vector<qint8> m_lookupKinds;
    IdentityKeyKinds m_lookedUp = 0;
    QHash<size_t, qsizetype> m_firstRowOfKey;
};

} // namespace kelmor
