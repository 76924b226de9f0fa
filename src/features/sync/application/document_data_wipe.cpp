/*
 * Finds the documents that still hold unsent work and deletes chosen documents together with their
 * rows. Both jobs walk one table list, pick the direct children of documents from it by their
 * parent link, and treat photo_annotations apart, because its rows reach a document only through
 * document_photos. Nothing here opens a transaction, so a delete that fails midway is undone only
 * if the caller rolls back.
 */
#include "features/sync/application/document_data_wipe.h"

#include "core/database/sql_connection.h"
#include "features/sync/domain/synced_tables.h"

namespace kelmor {

const QStringList &documentTablesDeepestFirst()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList tables = [] {
        QStringList ordered{QStringLiteral("photo_annotations")};
        for (const QString &table : syncedTables()) {
            const std::optional<ParentLink> link = parentLinkOf(table);
            if (link && link->parentTable == QLatin1String("documents"))
                ordered.append(table);
        }
        ordered.append(QStringLiteral("documents"));
        return ordered;
    }();
    return tables;
}

QSet<QString> documentIdsWithUnsentWork(SqlConnection &connection)
{
    QSet<QString> ids;
    const auto collect = [&](const QString &sql) {
        for (const SqlRow &row : connection.query(sql))
            ids.insert(row.at(0).toString());
    };
    // A null dirty mark counts as clean, a null last_synced_at as never synchronised.
    collect(QStringLiteral("SELECT id FROM documents WHERE last_synced_at IS NULL OR COALESCE(dirty, 0) != 0"));
    collect(QStringLiteral("SELECT p.document_id FROM photo_annotations a JOIN document_photos p ON p.id = a.photo_id "
                           "WHERE COALESCE(a.dirty, 0) != 0"));
    for (const QString &table : documentTablesDeepestFirst()) {
        const std::optional<ParentLink> link = parentLinkOf(table);
        if (link && link->parentTable == QLatin1String("documents"))
            collect(QStringLiteral("SELECT document_id FROM %1 WHERE COALESCE(dirty, 0) != 0").arg(table));
    }
    return ids;
}

QList<QStringList> idChunks(const QStringList &ids, int size)
{
    QList<QStringList> chunks;
    // The size must be above 0, or start never moves on. With the default of 200, 450 ids give
    // pieces of 200, 200 and 50; no ids give no pieces.
    for (qsizetype start = 0; start < ids.size(); start += size)
        chunks.append(ids.mid(start, size));
    return chunks;
}

void deleteDocumentsWithRows(SqlConnection &connection, const QStringList &ids)
{
    for (const QStringList &chunk : idChunks(ids)) {
        const QString placeholders = sqlPlaceholders(chunk.size());
        const SqlParams params(chunk.cbegin(), chunk.cend());
        // Must run before the photos are deleted, since the subquery finds the annotations through
        // them.
        connection.execute(QStringLiteral("DELETE FROM photo_annotations WHERE photo_id IN "
                                          "(SELECT id FROM document_photos WHERE document_id IN (%1))")
                               .arg(placeholders),
                           params);
        for (const QString &table : documentTablesDeepestFirst()) {
            const std::optional<ParentLink> link = parentLinkOf(table);
            if (link && link->parentTable == QLatin1String("documents"))
                connection.execute(QStringLiteral("DELETE FROM %1 WHERE document_id IN (%2)").arg(table, placeholders),
                                   params);
        }
        connection.execute(QStringLiteral("DELETE FROM documents WHERE id IN (%1)").arg(placeholders), params);
    }
}

} // namespace kelmor
