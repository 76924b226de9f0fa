#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>

namespace kelmor {

class SqlConnection;

// Thrown when a table name that is not one of the synchronised tables reaches the
// recorder. Nothing is written then.
class UnknownSyncTableError : public std::invalid_argument {
public:
    explicit UnknownSyncTableError(const QString &table);
};

// The write side of synchronisation. Called inside the writing transaction, right after
// the row itself was written, on the same connection: the row change, its bookkeeping
// and its outbox row then commit or roll back together.
//
// Each record keeps exactly one outbox row; later changes rewrite it. A demo row
// (`demo_rows.h`) is never queued: it never leaves the device.
class ChangeRecorder {
public:
    // Bumps `rev`, marks the row dirty, gives a row that hangs off no other and belongs to
    // no organisation yet the one the device works for (`row_organisation.h`), stamps the
    // signed-in user once on document-owned rows, and queues "upsert".
    void markUpsert(SqlConnection &transaction, const QString &table, const QString &id) const;
    // The same with the outbox row stamped `now` (local ISO time), for a batch of rows
    // written at one instant: reading the clock costs more than the statements. A row
    // newly queued gets `outboxId` as its id (a fresh random one when it is null); one
    // already queued keeps its own.
    void markUpsertAt(SqlConnection &transaction, const QString &table, const QString &id, const QString &now,
                      const QString &outboxId = QString()) const;

    // A batch of new rows is recorded with one statement a row fewer: each row's own
    // INSERT writes the stamps that markUpsert would set (`newRowStamps`: rev 1, dirty 1
    // and, on document-owned rows, the signed-in user), and `markInsertedAt` then queues it
    // (and stamps the organisation of a row whose holders lead to none, which the insert
    // cannot know). Row and outbox end as after an insert and markUpsertAt.
    struct NewRowStamps {
        QStringList columns;
        QVariantList values;
    };
    // The stamps of a new row of `table`, the same for every row that this transaction
    // inserts there.
    NewRowStamps newRowStamps(SqlConnection &transaction, const QString &table) const;
    // Queues "upsert" of the row `id` that this transaction inserted with newRowStamps
    // and without a server revision, stamped `now`; `outboxId` as for markUpsertAt.
    void markInsertedAt(SqlConnection &transaction, const QString &table, const QString &id, const QString &now,
                        const QString &outboxId = QString()) const;
    // A batch of changed rows likewise: each row's own UPDATE also sets what markUpsert's
    // bump sets (`updateStamps`: the assignments, for RowStatement::update's `alsoSet`, and
    // their values, bound after the row's own), and `markUpdatedAt` then only queues it.
    // Row and outbox end as after an update and markUpsertAt.
    struct UpdateStamps {
        QString assignments;
        QVariantList values;
    };
    UpdateStamps updateStamps(SqlConnection &transaction, const QString &table) const;
    // Queues "upsert" of the row `id` that this transaction updated with updateStamps,
    // stamped `now`; `outboxId` as for markUpsertAt.
    void markUpdatedAt(SqlConnection &transaction, const QString &table, const QString &id, const QString &now,
                       const QString &outboxId = QString()) const;
    // Soft-deletes the row (deleted_at), bumps `rev`, marks it dirty, and queues "delete".
    void markDelete(SqlConnection &transaction, const QString &table, const QString &id) const;
    // The same at `now` (local ISO time): a deletion whose time other rows share.
    void markDeleteAt(SqlConnection &transaction, const QString &table, const QString &id, const QString &now) const;
    // Queues a row that arrived still dirty from another device; the row is not touched.
    void queuePending(SqlConnection &transaction, const QString &table, const QString &id, bool deleted) const;

private:
    // What the bump binds before the row's id: the organisation the device works for on a
    // row that hangs off no other, the signed-in user on document-owned rows.
    QVariantList bumpValues(SqlConnection &transaction, const QString &table) const;
    QVariant boundOrganisation(SqlConnection &transaction) const;
    QString signedInUserId(SqlConnection &transaction) const;
};

// The records whose latest change has not reached the server: one outbox row each,
// those the server refused included. Rows written outside the recorder (the demo set,
// seeded rows) carry the dirty flag but are never sent, so the flag does not count.
qint64 unsentRecordCount(SqlConnection &connection);

} // namespace kelmor
