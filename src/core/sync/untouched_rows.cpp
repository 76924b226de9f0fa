/*
 * Derives the fixed ids of rows that are made alike everywhere, and tells whether a version of
 * such a row has been edited. isUntouchedRow is the central test: it reads a version through a
 * callback, so one rule serves any source that can be read by column. settleUntouchedBuiltInRowsIn
 * applies it to stored rows whose table has a built-in id prefix, and takes their dirty mark and
 * outbox entry away. untouchedRuleColumns has to list what the test reads, so the two change
 * together.
 */
#include "core/sync/untouched_rows.h"

#include "core/common/uuid.h"
#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <QUuid>

namespace kelmor {
namespace {

// The namespaces of the name-based ids of rows every device makes alike.
const QUuid kServerCompanyIds(QStringLiteral("4121db91-62f2-45c6-badb-bac0dd46ba00"));
// A changed namespace, or a name put together differently, gives other ids: stored rows would no
// longer be recognised as untouched.
const QUuid kSignatureSlotIds(QStringLiteral("0f0cfd5e-8c1b-4a43-9c55-51e4b3f1d7a2"));

const QString kCompanyTable = QStringLiteral("companies");
const QString kSignatureTable = QStringLiteral("signatures");

} // namespace

QString companyIdForServerCompany(const QString &orgId)
{
    return nameBasedUuid(kServerCompanyIds, orgId);
}

bool isMadeFromProfile(const QString &id, const QString &orgId, const QString &createdAt, const QString &updatedAt)
{
    // Two missing times would compare equal, so an empty `createdAt` is ruled out as well.
    return !orgId.isEmpty() && id == companyIdForServerCompany(orgId) && !createdAt.isEmpty() &&
           createdAt == updatedAt;
}

QString defaultSignatureSlotId(const QString &documentId, const QString &signatureType, int generation)
{
    // Generation 0 adds no number: document D gives "D|customer" first and "D|customer|1" for the
    // next slot.
    QString name = documentId + QLatin1Char('|') + signatureType;
    if (generation > 0)
        name += QLatin1Char('|') + QString::number(generation);
    return nameBasedUuid(kSignatureSlotIds, name);
}

bool isUntouchedRow(const QString &table, const RowText &text)
{
    if (!isSyncedTable(table) || !text(QStringLiteral("deleted_at")).isEmpty())
        return false;
    const QString id = text(QStringLiteral("id"));
    const QString created = text(QStringLiteral("created_at"));
    const QString updated = text(QStringLiteral("updated_at"));
    // Decided before the prefix rule, because this id is derived from the organisation; the times
    // are checked in the call.
    if (table == kCompanyTable)
        return isMadeFromProfile(id, text(QStringLiteral("org_id")), created, updated);
    if (created.isEmpty() || created != updated)
        return false;
    const QString &prefix = sharingOf(table).builtInIdPrefix;
    if (!prefix.isEmpty())
        return id.startsWith(prefix);
    if (table == kSignatureTable) {
        // A slot with content or a signing time is a user's, even when its two times are still
        // equal.
        if (!text(QStringLiteral("content_hash")).isEmpty() || !text(QStringLiteral("signed_at")).isEmpty())
            return false;
        const QString document = text(QStringLiteral("document_id"));
        const QString type = text(QStringLiteral("signature_type"));
        // The version does not carry its generation, so 0 to 7 are tried in turn; a random id
        // matches none.
        for (int generation = 0; generation < kSignatureSlotGenerations; ++generation) {
            if (id == defaultSignatureSlotId(document, type, generation))
                return true;
        }
    }
    return false;
}

bool isSentUntouched(const QString &table)
{
    return table == kCompanyTable;
}

const QStringList &untouchedRuleColumns(const QString &table)
{
    static const QStringList none;
    static const QStringList company{QStringLiteral("org_id")};
    static const QStringList signature{QStringLiteral("document_id"), QStringLiteral("signature_type"),
                                       QStringLiteral("content_hash"), QStringLiteral("signed_at")};
    if (table == kCompanyTable)
        return company;
    if (table == kSignatureTable)
        return signature;
    return none;
}

void settleUntouchedBuiltInRowsIn(SqlConnection &connection)
{
    for (const QString &table : syncedTables()) {
        const QString &prefix = sharingOf(table).builtInIdPrefix;
        // With a length of 0, substr gives an empty text for each id, so the query would pick
        // every marked or queued row.
        if (prefix.isEmpty())
            continue;
        // Only rows still marked or queued are looked at: a few dozen at most.
        const std::vector<SqlRow> rows = connection.query(
            QStringLiteral("SELECT id, created_at, updated_at, deleted_at FROM %1 WHERE substr(id, 1, ?) = ? AND "
                           "(dirty <> 0 OR id IN (SELECT entity_id FROM sync_outbox WHERE entity_table = ?))")
                .arg(table),
            {prefix.size(), prefix, table});
        for (const SqlRow &row : rows) {
            // The four selected columns suffice for a prefixed table, which is decided before the
            // signature columns are read.
            if (!isUntouchedRow(table, [&row](const QString &column) { return row.text(column); }))
                continue;
            const QString id = row.text(QStringLiteral("id"));
            // `updated_at` stays as it is: a new time would make the row look edited.
            connection.execute(QStringLiteral("UPDATE %1 SET dirty = 0 WHERE id = ?").arg(table), {id});
            connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"),
                               {table, id});
        }
    }
}

} // namespace kelmor
