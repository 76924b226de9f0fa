/*
 * Deletes local documents that were synchronised earlier but are missing from the server's list of
 * owned ids, then stores a flag under a per-user key so that later runs stop early. The server is
 * asked before the database transaction starts, and the flag is written after it ends.
 */
#include "features/sync/application/foreign_document_cleanup.h"

#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "features/sync/application/document_data_wipe.h"
#include "features/sync/data/sync_config_store.h"

namespace kelmor {

ForeignDocumentCleanup::ForeignDocumentCleanup(AppDatabase &database, SyncConfigStore &store)
    : m_database(database), m_store(store)
{
}

QString ForeignDocumentCleanup::doneKeyFor(const std::optional<QString> &userId)
{
    return QString::fromLatin1(setting_keys::kForeignDocumentsCleanedPrefix) + userId.value_or(QStringLiteral("anonymous"));
}

QCoro::Task<QString> ForeignDocumentCleanup::doneKey()
{
    auto reading = m_store.userId();
    const std::optional<QString> userId = co_await std::move(reading);
    co_return doneKeyFor(userId);
}

QCoro::Task<bool> ForeignDocumentCleanup::alreadyDone()
{
    auto naming = doneKey();
    const QString key = co_await std::move(naming);
    auto reading = m_store.readFlag(key);
    const std::optional<bool> done = co_await std::move(reading);
    co_return done.value_or(false);
}

QCoro::Task<std::optional<int>> ForeignDocumentCleanup::run(SyncApiClient client)
{
    auto naming = doneKey();
    const QString key = co_await std::move(naming);
    auto checking = m_store.readFlag(key);
    const std::optional<bool> done = co_await std::move(checking);
    // A flag that was never stored counts as not done.
    if (done.value_or(false))
        co_return std::nullopt;

    QStringList owned;
    // A failed request must leave here: going on with the empty list would make every clean
    // synchronised document look foreign.
    try {
        auto asking = client.ownedDocumentIds();
        owned = co_await std::move(asking);
    } catch (...) {
        co_return std::nullopt; // asked again in the next cycle
    }

    const QSet<QString> ownedSet(owned.cbegin(), owned.cend());
    auto purging = m_database.transaction([ownedSet](SqlConnection &c) {
        const QSet<QString> unsent = documentIdsWithUnsentWork(c);
        QStringList foreign;
        // A null `dirty` counts as clean. With clean synchronised rows A, B and C, A owned and C
        // in `unsent`, just B is deleted and the result is 1.
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT id FROM documents WHERE last_synced_at IS NOT NULL AND COALESCE(dirty, 0) = 0"))) {
            const QString id = row.at(0).toString();
            if (!ownedSet.contains(id) && !unsent.contains(id))
                foreign.append(id);
        }
        deleteDocumentsWithRows(c, foreign);
        return int(foreign.size());
    });
    const int removed = co_await std::move(purging);
    // If the transaction throws, this is not reached and the next run tries again. Finding nothing
    // foreign still sets the flag and returns 0, not none.
    auto marking = m_store.writeFlag(key);
    co_await std::move(marking);
    co_return removed;
}

} // namespace kelmor
