#pragma once

#include "core/database/column_map.h"
#include "features/directories/data/directory_scope.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class DirectoryRepository;
class DocumentRepository;
class Navigator;

// Where the directory form came from and where it goes after a save or a delete.
struct DirectoryFormReturn {
    std::optional<QString> documentId; // returnDocumentId
    std::optional<QString> block;      // returnBlock
    bool fromPreview = false;          // from=preview
    std::optional<QString> route;      // returnRoute

    // Both the document and its block are given.
    bool returnsToDocument() const { return documentId && block; }
};

// The rows the form reads and offers: those the calling document may name, else the
// device's.
DirectoryScope directoryFormScope(const DirectoryFormReturn &back);

// The editor of a document's block: "workOrderCustomer" and "workOrderOwner" are edited
// on "workOrderMainInfo"; that block, "workOrderExecutor" and "workOrderMachine" live
// under "/documents/<id>/work-order/block/", every other block under
// "/documents/<id>/block/"; "?from=preview" follows when `fromPreview`.
QString documentBlockPath(const QString &documentId, const QString &block, bool fromPreview);

// Goes to the document's block (`back` returns to a document); the picker of the
// returned block takes the focus there.
void goToReturnBlock(Navigator &navigator, const DirectoryFormReturn &back);

// Where the form goes after a save when it does not return to a document, and after a
// delete: the return route, else the table's list.
QString directoryFormExitRoute(const DirectoryFormReturn &back, const QString &table);
// Where the form's back arrow leads: the document's block, else the exit route.
QString directoryFormBackRoute(const DirectoryFormReturn &back, const QString &table);

// The document columns a saved row of `table` goes into for `block`: the row's id into
// the block's column; for "workOrderExecutor" (employees only) also the employee's name,
// position and phone read again (NULL when the row cannot be read); for
// "workOrderMachine" (equipment only) also the machine fields of the equipment read
// again (in `scope`). None for any other block or table.
QCoro::Task<std::optional<ColumnMap>> documentColumnsForSavedRow(DirectoryRepository *directories, QString block,
                                                                 QString table, QString savedId, DirectoryScope scope);

} // namespace kelmor
