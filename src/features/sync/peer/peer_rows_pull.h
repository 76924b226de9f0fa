#pragma once

#include "features/sync/peer/peer_repository.h"
#include "features/sync/peer/peer_sync_service.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>

namespace kelmor {

class PeerClient;

// One pull of rows from a host, in batches of PeerSyncService::kBatchSize. The batches
// move through three stages at once: the host reads and sends the next ones
// (kBatchesAhead requests under way), the thread pool reads the answers that came
// (PeerClient::rows), and the database writes the batches before them. Batches are
// written in order, each whole or not at all; progress is reported for each batch
// written, in order. At most kWritesQueued writes wait in the database's queue: the
// batches that come while it is full wait here and go together in the next write, one
// transaction for all of them (PeerRepository::applyListsInTurn), so a database slower
// than the host commits less often instead of falling further behind. A failed batch
// stops the batches behind it; those before it stay. Only the last write's commit waits
// for the disk, and with it every write before.
//
// Made and awaited by one coroutine, in whose frame it lives until run() has ended.
class PeerRowsPull {
public:
    PeerRowsPull(PeerRepository &repository, std::shared_ptr<PeerClient> client, QList<PeerKey> keys,
                 PeerSyncProgress progress);
    PeerRowsPull(const PeerRowsPull &) = delete;
    PeerRowsPull &operator=(const PeerRowsPull &) = delete;

    // Answers the number of rows written. A failure ends the pull once everything under
    // way has ended; the batches written before it stay.
    QCoro::Task<int> run();

    // Writes queued in the database at once: one written, one waiting its turn, so the
    // database never waits for this side to hand over the next.
    static constexpr std::size_t kWritesQueued = 2;
    // The most batches one write takes: what a failure may undo, and what waits here.
    static constexpr qsizetype kMostBatchesPerWrite = 8;

private:
    // Batches received, or handed to one write, with the progress reported once each is
    // written: rows asked for up to its end.
    struct Batches {
        QList<QList<PeerRow>> rows;
        QList<int> done;
    };
    struct Write {
        QCoro::Task<PeerRepository::ListsWritten> task;
        QList<int> done;
    };

    void askMore();
    // Hands the batches that wait to a write, unless the database's queue is full and
    // fewer than kMostBatchesPerWrite wait; `last` hands them over in any case.
    QCoro::Task<> writeWaiting(bool last);
    QCoro::Task<> settleOldestWrite();
    QCoro::Task<> settleWritesDownTo(std::size_t kept);
    QCoro::Task<> endWith(std::exception_ptr failure, bool fromWrite);

    PeerRepository &m_repository;
    std::shared_ptr<PeerClient> m_client;
    QList<PeerKey> m_keys;
    PeerSyncProgress m_progress;
    std::shared_ptr<PeerRepository::WritesInTurn> m_turns = std::make_shared<PeerRepository::WritesInTurn>();
    // The rows requests under way, oldest first, the batches received and not yet handed
    // to a write, and the writes queued, oldest first.
    std::deque<QCoro::Task<QList<PeerRow>>> m_fetches;
    Batches m_waiting;
    std::deque<Write> m_writes;
    int m_asked = 0;
    int m_written = 0;
};

} // namespace kelmor
