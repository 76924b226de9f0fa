#pragma once

#include "core/database/column_map.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelmor {

// One text column a block editor edits in the document row: its label key and how many
// lines its field shows.
struct BlockFieldSpec {
    QString column;
    QString labelKey;
    int lines = 1;
};

// The text columns of a block, in the order they are shown; empty for the blocks that
// keep their data in tables of their own or only point at a directory row.
QList<BlockFieldSpec> blockFieldSpecs(DocumentBlock block);

// The directory id column a block chooses a row for (`company_id`, `client_id`,
// `equipment_id`); none for the other blocks.
std::optional<QString> blockRecordColumn(DocumentBlock block);

// Column groups of the people a document names.
const QStringList &responsiblePersonColumns();  // the five "responsible_person_" columns
const QStringList &employeeColumns();           // the five "employee_" columns
const QStringList &externalEmployeeColumns();   // the four "external_employee_" columns

// The value of a text column of the document as a field shows it ("" for NULL); only
// the columns that some block edits are known, any other gives "".
QString documentTextColumn(const DocumentRecord &document, const QString &column);

// The editor's state besides its texts: the chosen directory rows and whether the
// external employee is shown. An empty id counts as not set.
struct BlockSelection {
    std::optional<QString> recordId;
    std::optional<QString> responsibleId;
    std::optional<QString> employeeId;
    bool externalEmployeeShown = false;
};

// What one save of the block writes: the block's id columns (an id not set is NULL),
// then every text column trimmed at both ends, with a custom repair-object kind emptied
// unless the kind is "custom" and the external employee emptied while it is hidden.
ColumnMap blockSaveValues(DocumentBlock block, const QHash<QString, QString> &texts, const BlockSelection &selection);

// The entries of `values` that differ from `saved` (absent from it counts as differing).
// NULL and "" are different values: clearing an id must reach the row.
ColumnMap changedBlockValues(const ColumnMap &values, const ColumnMap &saved);

} // namespace kelmor
