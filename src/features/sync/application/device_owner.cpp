/*
 * Ties the document data on a device to one account and wipes it when another account takes over
 * or the membership ends. A claim compares the stored owner with the new one, refuses while
 * unsentCount finds waiting changes, wipes through clearSyncedWork and records the new owner last.
 * Both wipes delete inside one database transaction and then set the pull cursor to 0 as a
 * separate step.
 */
#include "features/sync/application/device_owner.h"

#include "core/database/app_database.h"
#include "core/sync/synced_tables.h"
#include "features/sync/application/document_data_wipe.h"
#include "features/sync/data/sync_config_store.h"

namespace kelmor {

DeviceHasUnsentWork::DeviceHasUnsentWork(QString owner, int count)
    // The owner's address stays out of the text: it reaches the next person's screen.
    : std::runtime_error(QStringLiteral("Device holds %1 unsent rows of another account").arg(count).toStdString()),
      m_owner(std::move(owner)), m_count(count)
{
}

DeviceOwner::DeviceOwner(AppDatabase &database, SyncConfigStore &store) : m_database(database), m_store(store) {}

QCoro::Task<std::optional<QString>> DeviceOwner::owner() { return m_store.readSetting(QString::fromLatin1(kOwnerKey)); }

QCoro::Task<int> DeviceOwner::claimFor(QString email)
{
    const QString account = email.trimmed().toLower();
    auto reading = owner();
    const std::optional<QString> current = co_await std::move(reading);
    // An unset owner never equals an account, so a first claim goes on, skips the wipe and only
    // stores the name.
    if (current == account)
        co_return 0;
    int removed = 0;
    if (current) {
        auto counting = unsentCount();
        const int unsent = co_await std::move(counting);
        if (unsent > 0)
            throw DeviceHasUnsentWork(*current, unsent);
        auto wiping = clearSyncedWork();
        removed = co_await std::move(wiping);
    }
    // Written last: if the wipe or the cursor rewind throws, the previous owner stays recorded,
    // and the next claim by the new account repeats the check and the wipe.
    auto storing = m_store.writeSetting(QString::fromLatin1(kOwnerKey), account);
    co_await std::move(storing);
    co_return removed;
}

QCoro::Task<int> DeviceOwner::unsentCount()
{
    return m_database.run([](SqlConnection &c) {
        const QStringList &tables = documentOwnedTables();
        // Counts outbox rows, not documents: one document with three waiting rows adds 3.
        const auto row = c.queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM sync_outbox WHERE entity_table IN (%1)")
                                        .arg(sqlPlaceholders(tables.size())),
                                    SqlParams(tables.cbegin(), tables.cend()));
        return row ? int(row->integer(QStringLiteral("n"))) : 0;
    });
}

QCoro::Task<int> DeviceOwner::clearSyncedWork()
{
    auto wiping = m_database.transaction([](SqlConnection &c) {
        // Taken before the deletes, after which it would be 0.
        const int documents = int(c.queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM documents"))->integer(QStringLiteral("n")));
        for (const QString &table : documentTablesDeepestFirst())
            c.execute(QStringLiteral("DELETE FROM %1").arg(table));
        const QStringList &tables = documentOwnedTables();
        c.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table IN (%1)").arg(sqlPlaceholders(tables.size())),
                  SqlParams(tables.cbegin(), tables.cend()));
        return documents;
    });
    const int documents = co_await std::move(wiping);
    // Follows the commit, so a wipe that fails leaves the cursor where it was.
    auto rewinding = m_store.setCursor(0);
    co_await std::move(rewinding);
    co_return documents;
}

QCoro::Task<MembershipWipeResult> DeviceOwner::clearSyncedWorkKeepingUnsent()
{
    auto wiping = m_database.transaction([](SqlConnection &c) {
        // Read in the same transaction as the deletes, and judged by the dirty marks and
        // last_synced_at, not by the outbox. With five documents of which two hold unsent work,
        // kept ends at 2 and removed at 3.
        const QSet<QString> unsent = documentIdsWithUnsentWork(c);
        QStringList removable;
        MembershipWipeResult result;
        for (const SqlRow &row : c.query(QStringLiteral("SELECT id FROM documents"))) {
            const QString id = row.at(0).toString();
            if (unsent.contains(id))
                ++result.kept;
            else
                removable.append(id);
        }
        deleteDocumentsWithRows(c, removable);
        result.removed = int(removable.size());
        return result;
    });
    const MembershipWipeResult result = co_await std::move(wiping);
    auto rewinding = m_store.setCursor(0);
    co_await std::move(rewinding);
    co_return result;
}

} // namespace kelmor
