/*
 * Ties the deletion of a document to the rows that hang off it by one convention: a row whose
 * `deleted_at` equals the document's went with it, and a row with another time was deleted by
 * itself. The SQL builders and queries read that equality, while the delete and settle functions
 * write it. WrittenDocuments gathers the documents that a batch touches, so that settling runs
 * once for each, after the rows are in.
 */
#include "core/sync/document_deletion.h"

#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <stdexcept>

namespace kelmor {
namespace {

const QString kDocumentTable = QStringLiteral("documents");
const QString kPhotoMarksTable = QStringLiteral("photo_annotations");

// SQL for the deletion time of the document of the row aliased `alias`.
QString documentDeletedAtSql(const QString &table, const QString &alias)
{
    if (table == kPhotoMarksTable)
        return QStringLiteral("(SELECT d.deleted_at FROM document_photos p JOIN documents d ON d.id = p.document_id "
                              "WHERE p.id = %1.photo_id)")
            .arg(alias);
    return QStringLiteral("(SELECT d.deleted_at FROM documents d WHERE d.id = %1.document_id)").arg(alias);
}

// The rows of the table that hang off the document `?`, as a condition on the table's own columns.
QString ofDocumentSql(const QString &table)
{
    // Both forms hold exactly one `?`, so callers can append this condition last and bind the
    // document id after their other values, whichever table it is.
    if (table == kPhotoMarksTable)
        return QStringLiteral("photo_id IN (SELECT id FROM document_photos WHERE document_id = ?)");
    return QStringLiteral("document_id = ?");
}

} // namespace

bool goesWithDocument(const QString &table)
{
    return isDocumentOwnedTable(table) && table != kDocumentTable;
}

QString travelledDeletedAtSql(const QString &table, const QString &alias)
{
    if (!isSyncedTable(table))
        throw std::invalid_argument("Not a synchronised table");
    // The comparison uses IS so that a live document's NULL gives false, not NULL. A row deleted
    // at T1 travels as NULL when its document was also deleted at T1, but keeps T1 when the
    // document is live or was deleted at T2.
    if (!goesWithDocument(table))
        return alias + QStringLiteral(".deleted_at");
    // Evaluated lazily: the document is looked up only for a deleted row.
    return QStringLiteral("CASE WHEN %1.deleted_at IS NULL OR %1.deleted_at IS %2 THEN NULL ELSE %1.deleted_at END")
        .arg(alias, documentDeletedAtSql(table, alias));
}

bool deletedWithDocumentIn(SqlConnection &connection, const QString &table, const QString &id)
{
    if (!goesWithDocument(table))
        return false;
    // The IS NOT NULL test matters because NULL IS NULL is true in SQLite: without it a live row
    // of a live document would count as deleted with it.
    const QVariant with = connection.scalar(
        QStringLiteral("SELECT r.deleted_at IS NOT NULL AND r.deleted_at IS %1 FROM %2 r WHERE r.id = ?")
            .arg(documentDeletedAtSql(table, QStringLiteral("r")), table),
        {id});
    return with.isValid() && with.toLongLong() != 0;
}

std::optional<QString> documentOfIn(SqlConnection &connection, const QString &table, const QString &holderId)
{
    if (!goesWithDocument(table) || holderId.isEmpty())
        return std::nullopt;
    // For these tables the holder column already is the document id, which is returned without
    // checking that the document is here. Only a photograph's marks need a lookup.
    if (table != kPhotoMarksTable)
        return holderId;
    const QVariant document =
        connection.scalar(QStringLiteral("SELECT document_id FROM document_photos WHERE id = ?"), {holderId});
    if (!document.isValid() || document.isNull())
        return std::nullopt;
    return document.toString();
}

void deleteRowsWithDocumentIn(SqlConnection &connection, const QString &documentId, const QString &deletedAt)
{
    for (const QString &table : documentOwnedTables()) {
        if (!goesWithDocument(table))
            continue;
        // Rows already deleted keep their own earlier time, which is what stops them from coming
        // back if the document is restored.
        connection.execute(QStringLiteral("UPDATE %1 SET deleted_at = ? WHERE deleted_at IS NULL AND %2")
                               .arg(table, ofDocumentSql(table)),
                           {deletedAt, documentId});
    }
}

void settleDocumentRowsIn(SqlConnection &connection, const QString &documentId,
                          const std::optional<QString> &deletedBefore)
{
    const std::optional<SqlRow> document =
        connection.queryOne(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {documentId});
    // With no document row here there is no state to follow, so its rows stay as they are.
    if (!document)
        return;
    const bool deleted = !document->isNull(QStringLiteral("deleted_at"));
    const QVariant now = document->value(QStringLiteral("deleted_at"));
    // Without an earlier deletion this binds NULL, and `deleted_at = NULL` matches nothing, so
    // only live rows are taken below. With T1 before and T2 now, live rows and those at T1 move to
    // T2, while a row deleted by itself at T0 keeps T0.
    const QVariant before = deletedBefore ? QVariant(*deletedBefore) : QVariant();
    for (const QString &table : documentOwnedTables()) {
        if (!goesWithDocument(table))
            continue;
        if (deleted) {
            connection.execute(
                QStringLiteral("UPDATE %1 SET deleted_at = ? WHERE (deleted_at IS NULL OR deleted_at = ?) AND %2")
                    .arg(table, ofDocumentSql(table)),
                {now, before, documentId});
        } else if (deletedBefore) {
            // Only rows with the document's former deletion time come back. If that time is
            // unknown, nothing is restored, since the deleted rows cannot be told from those
            // deleted by themselves.
            connection.execute(
                QStringLiteral("UPDATE %1 SET deleted_at = NULL WHERE deleted_at = ? AND %2").arg(table, ofDocumentSql(table)),
                {before, documentId});
        }
    }
}

void WrittenDocuments::note(SqlConnection &connection, const QString &table, const QString &id,
                            const QString &holderId, const std::optional<QString> &deletedBefore)
{
    // If a defect is noted before its document, the entry starts with no time. A later note of the
    // document row with T1 fills that in, and once a time is held, further notes leave it alone.
    std::optional<QString> document;
    if (table == kDocumentTable)
        document = id;
    else
        document = documentOfIn(connection, table, holderId);
    // The first write over a document row knows what it was before the batch.
    if (document && !m_documents.contains(*document))
        m_documents.insert(*document, table == kDocumentTable ? deletedBefore : std::nullopt);
    else if (document && table == kDocumentTable && !m_documents.value(*document) && deletedBefore)
        m_documents.insert(*document, deletedBefore);
}

void WrittenDocuments::settleIn(SqlConnection &connection)
{
    for (auto it = m_documents.cbegin(); it != m_documents.cend(); ++it)
        settleDocumentRowsIn(connection, it.key(), it.value());
    // Reached only when each document has settled; an exception in the loop leaves the notes in
    // place.
    m_documents.clear();
}

} // namespace kelmor
