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

// How a text column is entered: typed, picked from a calendar ("dd.MM.yyyy", this
// year or the wide range), chosen as yes/no, or typed or taken from the address book.
enum class BlockFieldInput { Text, Date, DateWide, YesNo, Phone };

// One text column a block editor edits in the document row: its label key, how many
// lines its field shows and how it is entered.
struct BlockFieldSpec {
    QString column;
    QString labelKey;
    int lines = 1;
    BlockFieldInput input = BlockFieldInput::Text;
};

// The text columns of a block for a document of `type`, in the order they are shown;
// empty for the blocks that keep their data in tables of their own or only point at a
// directory row. Only the work-order blocks depend on the type: a work completion act
// adds its dates and flags.
QList<BlockFieldSpec> blockFieldSpecs(DocumentBlock block, DocumentType type = DocumentType::InspectionAct);
// Every column the block edits for some document type.
QStringList blockEditColumns(DocumentBlock block);

// The directory id column a block chooses a row for (`company_id`, `client_id`,
// `equipment_id`, the work order's `work_order_customer_id` and machine `equipment_id`);
// none for the other blocks.
std::optional<QString> blockRecordColumn(DocumentBlock block);

// Column groups of the people a document names.
const QStringList &responsiblePersonColumns();  // the five "responsible_person_" columns
const QStringList &employeeColumns();           // the five "employee_" columns
const QStringList &externalEmployeeColumns();   // the four "external_employee_" columns

// The value of a text column of the document as a field shows it ("" for NULL); only
// the columns that some block edits are known, any other gives "".
QString documentTextColumn(const DocumentRecord &document, const QString &column);

// The editor's state besides its texts: the chosen directory rows and whether the
// external employee is shown. An empty id counts as not set. On a work order's main
// information the record is the customer and `ownerId` the machine's owner.
struct BlockSelection {
    std::optional<QString> recordId;
    std::optional<QString> responsibleId;
    std::optional<QString> employeeId;
    bool externalEmployeeShown = false;
    std::optional<QString> ownerId = std::nullopt;
};

// The selection the block starts with for a stored document. The work order's customer
// is `work_order_customer_id`, or the document's client while that is NULL.
BlockSelection blockSelectionOf(DocumentBlock block, const DocumentRecord &document);

// What one save of the block writes: the block's id columns (an id not set is NULL; a
// work order's customer goes to `work_order_customer_id` and to `client_id`), then every
// text column of the type trimmed at both ends, with a custom repair-object kind emptied
// unless the kind is "custom" and the external employee emptied while it is hidden.
ColumnMap blockSaveValues(DocumentBlock block, const QHash<QString, QString> &texts, const BlockSelection &selection,
                          DocumentType type = DocumentType::InspectionAct);

// The id columns the block writes whose stored value differs from what the editor starts
// with: a work order whose customer is only its client still lacks
// `work_order_customer_id`. They go with the block's next write, never alone.
ColumnMap blockIdsToComplete(DocumentBlock block, const DocumentRecord &document);

// The entries of `values` that differ from `saved` (absent from it counts as differing).
// NULL and "" are different values: clearing an id must reach the row.
ColumnMap changedBlockValues(const ColumnMap &values, const ColumnMap &saved);

} // namespace kelmor
