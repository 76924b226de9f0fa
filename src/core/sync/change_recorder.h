#pragma once

#include <QString>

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
// Each record keeps exactly one outbox row; later changes rewrite it.
class ChangeRecorder {
public:
    // Bumps `rev`, marks the row dirty, stamps the signed-in user once on document-owned
    // rows, and queues "upsert".
    void markUpsert(SqlConnection &transaction, const QString &table, const QString &id) const;
    // The same with the outbox row stamped `now` (local ISO time), for a batch of rows
    // written at one instant: reading the clock costs more than the statements. A row
    // newly queued gets `outboxId` as its id (a fresh random one when it is null); one
    // already queued keeps its own.
    void markUpsertAt(SqlConnection &transaction, const QString &table, const QString &id, const QString &now,
                      const QString &outboxId = QString()) const;
    // Soft-deletes the row (deleted_at), bumps `rev`, marks it dirty, and queues "delete".
    void markDelete(SqlConnection &transaction, const QString &table, const QString &id) const;
    // Queues a row that arrived still dirty from another device; the row is not touched.
    void queuePending(SqlConnection &transaction, const QString &table, const QString &id, bool deleted) const;

private:
    void writeOutbox(SqlConnection &transaction, const QString &table, const QString &id, const QString &operation,
                     const QString &now, const QString &outboxId = QString()) const;
    QString signedInUserId(SqlConnection &transaction) const;
};

} // namespace kelmor
