#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kelmor {

class SqlConnection;

// Helpers of the device-owner wipe and the foreign-document purge, which remove
// documents with all their rows without recording changes. Each runs inside the
// caller's transaction.

// The eleven document-owned tables, children before parents: `photo_annotations`
// first, `documents` last.
const QStringList &documentTablesDeepestFirst();

// The ids of documents that hold work not yet on the server: the document itself or
// one of its rows is dirty, or the document was never synchronised.
QSet<QString> documentIdsWithUnsentWork(SqlConnection &connection);

// Consecutive pieces of at most `size` ids.
QList<QStringList> idChunks(const QStringList &ids, int size = 200);

// Deletes the documents and every row under them, piece by piece.
void deleteDocumentsWithRows(SqlConnection &connection, const QStringList &ids);

} // namespace kelmor
