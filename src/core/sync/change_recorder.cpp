#include "core/sync/change_recorder.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/sql_connection.h"
#include "core/settings/setting_keys.h"
#include "core/sync/synced_tables.h"

namespace kelmor {
namespace {

// The only way a table name reaches the recorder's SQL text.
const QString &checkedTable(const QString &table)
{
    if (!isSyncedTable(table))
        throw UnknownSyncTableError(table);
    return table;
}

} // namespace

UnknownSyncTableError::UnknownSyncTableError(const QString &table)
    : std::invalid_argument(QStringLiteral("Not a synchronised table: \"%1\"").arg(table).toStdString())
{
}

void ChangeRecorder::markUpsert(SqlConnection &transaction, const QString &table, const QString &id) const
{
    markUpsertAt(transaction, table, id, localIsoNow());
}

void ChangeRecorder::markUpsertAt(SqlConnection &transaction, const QString &table, const QString &id,
                                  const QString &now, const QString &outboxId) const
{
    const QString &name = checkedTable(table);
    if (isDocumentOwnedTable(name)) {
        const QString userId = signedInUserId(transaction);
        transaction.execute(QStringLiteral("UPDATE %1 SET rev = rev + 1, dirty = 1, "
                                           "created_by_user_id = COALESCE(created_by_user_id, ?) WHERE id = ?")
                                .arg(name),
                            {userId, id});
    } else {
        transaction.execute(QStringLiteral("UPDATE %1 SET rev = rev + 1, dirty = 1 WHERE id = ?").arg(name), {id});
    }
    writeOutbox(transaction, name, id, QStringLiteral("upsert"), now, outboxId);
}

void ChangeRecorder::markDelete(SqlConnection &transaction, const QString &table, const QString &id) const
{
    const QString &name = checkedTable(table);
    const QString now = localIsoNow();
    transaction.execute(QStringLiteral("UPDATE %1 SET deleted_at = ?, rev = rev + 1, dirty = 1 WHERE id = ?").arg(name),
                        {now, id});
    writeOutbox(transaction, name, id, QStringLiteral("delete"), now);
}

void ChangeRecorder::queuePending(SqlConnection &transaction, const QString &table, const QString &id,
                                  bool deleted) const
{
    writeOutbox(transaction, checkedTable(table), id, deleted ? QStringLiteral("delete") : QStringLiteral("upsert"),
                localIsoNow());
}

void ChangeRecorder::writeOutbox(SqlConnection &transaction, const QString &table, const QString &id,
                                 const QString &operation, const QString &now, const QString &outboxId) const
{
    const QString &name = checkedTable(table);
    // One statement either way: a row already queued is rewritten in place (it keeps its
    // id and base revision), else a new one is queued.
    transaction.execute(QStringLiteral("INSERT INTO sync_outbox "
                                       "(id, entity_table, entity_id, operation, base_rev, created_at, attempts) "
                                       "VALUES (?, ?, ?, ?, (SELECT server_rev FROM %1 WHERE id = ?), ?, 0) "
                                       "ON CONFLICT (entity_table, entity_id) DO UPDATE SET "
                                       "operation = excluded.operation, created_at = excluded.created_at, "
                                       "attempts = 0, last_error = NULL")
                            .arg(name),
                        {outboxId.isNull() ? newUuidV4() : outboxId, name, id, operation, id, now});
}

QString ChangeRecorder::signedInUserId(SqlConnection &transaction) const
{
    // A failed read fails the change: after an I/O error or a full disk the engine may
    // already have rolled the transaction back, and the writes after it would commit alone.
    const QVariant value = transaction.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"),
                                              {QString::fromLatin1(setting_keys::kSyncUserId)});
    return value.isValid() ? value.toString() : QString();
}

} // namespace kelmor
