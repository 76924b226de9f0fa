#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kelmor {

class SqlConnection;

// A document and the rows that hang off it (defects, stages, line items, photographs and
// their marks, signatures, PDFs) settle as one.
//
// Deleting a document marks its live rows deleted at the document's very time and queues
// the document alone: its deletion carries theirs. So a deletion that meets an edit made
// elsewhere, and loses, takes none of them, and a deletion that stands takes them all. On
// every road a row travels (the push, the direct exchange) a row deleted with its
// document travels as it stood before; whoever learns that the document went, or came
// back, settles its rows the same way here (`settleDocumentRowsIn`).

// Whether rows of the table can go with a document: the ten tables that hang off one.
bool goesWithDocument(const QString &table);

// SQL for the deletion time with which the row of `table` aliased `alias` travels: NULL
// for a row deleted with its document, its own deletion time otherwise. `table` must be
// a synchronised table.
QString travelledDeletedAtSql(const QString &table, const QString &alias);

// Whether the row `id` of the table was deleted with its document (it carries the
// document's deletion time).
bool deletedWithDocumentIn(SqlConnection &connection, const QString &table, const QString &id);

// The document a row of the table hangs off, directly or through its photograph; none
// for other tables or a row not here. `holderId` is the value of the row's holder column.
std::optional<QString> documentOfIn(SqlConnection &connection, const QString &table, const QString &holderId);

// Marks the document's live rows deleted at `deletedAt`, the time of the document's own
// deletion, without queueing them: the document's deletion carries them.
void deleteRowsWithDocumentIn(SqlConnection &connection, const QString &documentId, const QString &deletedAt);

// After rows of the document arrived from the server or another device, or the document
// row itself was written over: its rows follow the document as it stands now. A deleted
// document's live rows, and those deleted with its earlier deletion, take its deletion
// time; a live document's rows deleted with its deletion `deletedBefore` (the document's
// deletion time before the write; none when it was live, absent or not written) come back.
void settleDocumentRowsIn(SqlConnection &connection, const QString &documentId,
                          const std::optional<QString> &deletedBefore);

// The documents whose rows a batch of received rows wrote (a page of the pull, a list of
// the direct exchange), each settled once when the batch is in.
class WrittenDocuments {
public:
    // A row of the synchronised table `table` was written. `holderId` is the value of its
    // holder column (what it hangs off); for a document row, `deletedBefore` is its
    // deletion time before the write (none: live or not here).
    void note(SqlConnection &connection, const QString &table, const QString &id, const QString &holderId,
              const std::optional<QString> &deletedBefore);
    // settleDocumentRowsIn for each noted document, then forgets them.
    void settleIn(SqlConnection &connection);
    void clear() { m_documents.clear(); }

private:
    // By document, its deletion time before the batch's first write over it.
    QHash<QString, std::optional<QString>> m_documents;
};

} // namespace kelmor
