#include "core/sync/change_recorder.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/sql_connection.h"
#include "core/settings/setting_keys.h"
#include "core/sync/synced_tables.h"

#include <QHash>

namespace kelmor {
namespace {

// What a change sets on the row itself; a document-owned row also gets the signed-in
// user, once.
constexpr const char *kBump = "rev = rev + 1, dirty = 1";
constexpr const char *kDocumentOwnedBump =
    "rev = rev + 1, dirty = 1, created_by_user_id = COALESCE(created_by_user_id, ?)";

// The recorder's statements for one synchronised table, put into text once for the
// process: a batch of rows then hands the connection the very same texts row after row.
struct RecorderTexts {
    QString name;
    QString bump;
    QString softDelete;
    QString queue;
    QString queueNew;
};

// The only way a table name reaches the recorder's SQL text.
const RecorderTexts &textsOf(const QString &table)
{
    static const QHash<QString, RecorderTexts> texts = [] {
        QHash<QString, RecorderTexts> all;
        // One statement either way: a row already queued is rewritten in place (it keeps
        // its id and base revision), else a new one is queued.
        const QString queue = QStringLiteral(
            "INSERT INTO sync_outbox (id, entity_table, entity_id, operation, base_rev, created_at, attempts) "
            "VALUES (?, ?, ?, ?, %1, ?, 0) "
            "ON CONFLICT (entity_table, entity_id) DO UPDATE SET "
            "operation = excluded.operation, created_at = excluded.created_at, attempts = 0, last_error = NULL");
        for (const QString &name : syncedTables()) {
            RecorderTexts table;
            table.name = name;
            table.bump = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                             .arg(name, QLatin1String(isDocumentOwnedTable(name) ? kDocumentOwnedBump : kBump));
            table.softDelete =
                QStringLiteral("UPDATE %1 SET deleted_at = ?, rev = rev + 1, dirty = 1 WHERE id = ?").arg(name);
            table.queue = queue.arg(QStringLiteral("(SELECT server_rev FROM %1 WHERE id = ?)").arg(name));
            // A row inserted in the same transaction has no server revision yet.
            table.queueNew = queue.arg(QStringLiteral("NULL"));
            all.insert(name, table);
        }
        return all;
    }();
    const auto found = texts.constFind(table);
    if (found == texts.cend())
        throw UnknownSyncTableError(table);
    return found.value();
}

void writeOutbox(SqlConnection &transaction, const RecorderTexts &texts, const QString &id, const QString &operation,
                 const QString &now, const QString &outboxId = QString())
{
    transaction.execute(texts.queue, {outboxId.isNull() ? newUuidV4() : outboxId, texts.name, id, operation, id, now});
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
    const RecorderTexts &texts = textsOf(table);
    if (isDocumentOwnedTable(texts.name))
        transaction.execute(texts.bump, {signedInUserId(transaction), id});
    else
        transaction.execute(texts.bump, {id});
    writeOutbox(transaction, texts, id, QStringLiteral("upsert"), now, outboxId);
}

ChangeRecorder::NewRowStamps ChangeRecorder::newRowStamps(SqlConnection &transaction, const QString &table) const
{
    const RecorderTexts &texts = textsOf(table);
    NewRowStamps stamps{{QStringLiteral("rev"), QStringLiteral("dirty")}, {1, 1}};
    if (isDocumentOwnedTable(texts.name)) {
        stamps.columns.append(QStringLiteral("created_by_user_id"));
        stamps.values.append(signedInUserId(transaction));
    }
    return stamps;
}

void ChangeRecorder::markInsertedAt(SqlConnection &transaction, const QString &table, const QString &id,
                                    const QString &now, const QString &outboxId) const
{
    const RecorderTexts &texts = textsOf(table);
    transaction.execute(texts.queueNew,
                        {outboxId.isNull() ? newUuidV4() : outboxId, texts.name, id, QStringLiteral("upsert"), now});
}

ChangeRecorder::UpdateStamps ChangeRecorder::updateStamps(SqlConnection &transaction, const QString &table) const
{
    const RecorderTexts &texts = textsOf(table);
    if (isDocumentOwnedTable(texts.name))
        return UpdateStamps{QString::fromLatin1(kDocumentOwnedBump), {signedInUserId(transaction)}};
    return UpdateStamps{QString::fromLatin1(kBump), {}};
}

void ChangeRecorder::markUpdatedAt(SqlConnection &transaction, const QString &table, const QString &id,
                                   const QString &now, const QString &outboxId) const
{
    writeOutbox(transaction, textsOf(table), id, QStringLiteral("upsert"), now, outboxId);
}

void ChangeRecorder::markDelete(SqlConnection &transaction, const QString &table, const QString &id) const
{
    const RecorderTexts &texts = textsOf(table);
    const QString now = localIsoNow();
    transaction.execute(texts.softDelete, {now, id});
    writeOutbox(transaction, texts, id, QStringLiteral("delete"), now);
}

void ChangeRecorder::queuePending(SqlConnection &transaction, const QString &table, const QString &id,
                                  bool deleted) const
{
    writeOutbox(transaction, textsOf(table), id, deleted ? QStringLiteral("delete") : QStringLiteral("upsert"),
                localIsoNow());
}

QString ChangeRecorder::signedInUserId(SqlConnection &transaction) const
{
    // A failed read fails the change: after an I/O error or a full disk the engine may
    // already have rolled the transaction back, and the writes after it would commit alone.
    const QVariant value = transaction.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"),
                                              {QString::fromLatin1(setting_keys::kSyncUserId)});
    return value.isValid() ? value.toString() : QString();
}

qint64 unsentRecordCount(SqlConnection &connection)
{
    // Counted on an index of the outbox, whatever the size of the synchronised tables.
    const QVariant count = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox"));
    return count.isValid() ? count.toLongLong() : 0;
}

} // namespace kelmor
