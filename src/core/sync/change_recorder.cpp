#include "core/sync/change_recorder.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/sql_connection.h"
#include "core/settings/setting_keys.h"
#include "core/sync/demo_rows.h"
#include "core/sync/row_organisation.h"
#include "core/sync/synced_tables.h"

#include <QHash>

namespace kelmor {
namespace {

// A row that hangs off another belongs where that one does; one whose holders lead to no
// organisation (a document of no company, or of the demo company) takes the one the device
// works for (a `?`) when it changes, so that what it names from then on stays with it. A
// demo row stays nobody's.
QString heldOrganisationStamp(const QString &table)
{
    return QStringLiteral("org_id = CASE WHEN %1 IS NULL AND NOT COALESCE(%2, 0) THEN ? ELSE org_id END")
        .arg(rowOrganisationSql(table, table), demoRowSql(table, table));
}

// What a change sets on the row itself: its revision and its dirty mark, its organisation
// (a row that hangs off no other: the one it has, else the one the device works for, a
// `?`; else `heldOrganisationStamp`), a document-owned row the signed-in user, once (a `?`).
QString bumpOf(const QString &table)
{
    QString bump = QStringLiteral("rev = rev + 1, dirty = 1");
    if (!hangsOffAnotherRow(table))
        bump += QStringLiteral(", org_id = COALESCE(%1, ?)").arg(rowOrganisationSql(table, table));
    else
        bump += QStringLiteral(", ") + heldOrganisationStamp(table);
    if (isDocumentOwnedTable(table))
        bump += QStringLiteral(", created_by_user_id = COALESCE(created_by_user_id, ?)");
    return bump;
}

// The recorder's statements for one synchronised table, put into text once for the
// process: a batch of rows then hands the connection the very same texts row after row.
struct RecorderTexts {
    QString name;
    QString assignments;
    QString bump;
    QString softDelete;
    QString queue;
    QString queueNew;
    // Only for a row that hangs off another: its organisation once it is inserted.
    QString stampNew;
};

// The only way a table name reaches the recorder's SQL text.
const RecorderTexts &textsOf(const QString &table)
{
    static const QHash<QString, RecorderTexts> texts = [] {
        QHash<QString, RecorderTexts> all;
        // One statement either way: a row already queued is rewritten in place (it keeps
        // its id and base revision), else a new one is queued. A demo row is never queued:
        // it never leaves the device.
        const QString queue = QStringLiteral(
            "INSERT INTO sync_outbox (id, entity_table, entity_id, operation, base_rev, created_at, attempts) "
            "SELECT ?, ?, ?, ?, %1, ?, 0 FROM (SELECT 1) LEFT JOIN %2 r ON r.id = ? WHERE NOT COALESCE(%3, 0) "
            "ON CONFLICT (entity_table, entity_id) DO UPDATE SET "
            "operation = excluded.operation, created_at = excluded.created_at, attempts = 0, last_error = NULL");
        for (const QString &name : syncedTables()) {
            RecorderTexts table;
            table.name = name;
            table.assignments = bumpOf(name);
            table.bump = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(name, table.assignments);
            table.softDelete =
                QStringLiteral("UPDATE %1 SET deleted_at = ?, rev = rev + 1, dirty = 1 WHERE id = ?").arg(name);
            const QString notDemo = demoRowSql(name, QStringLiteral("r"));
            table.queue = queue.arg(QStringLiteral("r.server_rev"), name, notDemo);
            // A row inserted in the same transaction has no server revision yet.
            table.queueNew = queue.arg(QStringLiteral("NULL"), name, notDemo);
            if (hangsOffAnotherRow(name))
                table.stampNew = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(name, heldOrganisationStamp(name));
            all.insert(name, table);
        }
        return all;
    }();
    const auto found = texts.constFind(table);
    if (found == texts.cend())
        throw UnknownSyncTableError(table);
    return found.value();
}

void writeOutbox(SqlConnection &transaction, const QString &statement, const RecorderTexts &texts, const QString &id,
                 const QString &operation, const QString &now, const QString &outboxId = QString())
{
    transaction.execute(statement, {outboxId.isNull() ? newUuidV4() : outboxId, texts.name, id, operation, now, id});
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
    transaction.execute(texts.bump, bumpValues(transaction, texts.name) << id);
    writeOutbox(transaction, texts.queue, texts, id, QStringLiteral("upsert"), now, outboxId);
}

ChangeRecorder::NewRowStamps ChangeRecorder::newRowStamps(SqlConnection &transaction, const QString &table) const
{
    const RecorderTexts &texts = textsOf(table);
    NewRowStamps stamps{{QStringLiteral("rev"), QStringLiteral("dirty")}, {1, 1}};
    if (!hangsOffAnotherRow(texts.name)) {
        stamps.columns.append(QStringLiteral("org_id"));
        stamps.values.append(boundOrganisation(transaction));
    }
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
    if (!texts.stampNew.isEmpty()) {
        const QVariant organisation = boundOrganisation(transaction);
        if (organisation.isValid())
            transaction.execute(texts.stampNew, {organisation, id});
    }
    writeOutbox(transaction, texts.queueNew, texts, id, QStringLiteral("upsert"), now, outboxId);
}

ChangeRecorder::UpdateStamps ChangeRecorder::updateStamps(SqlConnection &transaction, const QString &table) const
{
    const RecorderTexts &texts = textsOf(table);
    return UpdateStamps{texts.assignments, bumpValues(transaction, texts.name)};
}

void ChangeRecorder::markUpdatedAt(SqlConnection &transaction, const QString &table, const QString &id,
                                   const QString &now, const QString &outboxId) const
{
    const RecorderTexts &texts = textsOf(table);
    writeOutbox(transaction, texts.queue, texts, id, QStringLiteral("upsert"), now, outboxId);
}

void ChangeRecorder::markDelete(SqlConnection &transaction, const QString &table, const QString &id) const
{
    markDeleteAt(transaction, table, id, localIsoNow());
}

void ChangeRecorder::markDeleteAt(SqlConnection &transaction, const QString &table, const QString &id,
                                  const QString &now) const
{
    const RecorderTexts &texts = textsOf(table);
    transaction.execute(texts.softDelete, {now, id});
    writeOutbox(transaction, texts.queue, texts, id, QStringLiteral("delete"), now);
}

void ChangeRecorder::queuePending(SqlConnection &transaction, const QString &table, const QString &id,
                                  bool deleted) const
{
    const RecorderTexts &texts = textsOf(table);
    writeOutbox(transaction, texts.queue, texts, id, deleted ? QStringLiteral("delete") : QStringLiteral("upsert"),
                localIsoNow());
}

QVariantList ChangeRecorder::bumpValues(SqlConnection &transaction, const QString &table) const
{
    QVariantList values;
    values.append(boundOrganisation(transaction));
    if (isDocumentOwnedTable(table))
        values.append(signedInUserId(transaction));
    return values;
}

QVariant ChangeRecorder::boundOrganisation(SqlConnection &transaction) const
{
    const QVariant value = transaction.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"),
                                              {QString::fromLatin1(setting_keys::kSyncOrgId)});
    return value.isValid() && !value.toString().isEmpty() ? value : QVariant();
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
