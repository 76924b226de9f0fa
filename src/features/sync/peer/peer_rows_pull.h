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
// (PeerClient::rows), and the database writes the batches before them, queued one
// behind the other. Batches are written in order, one transaction each; progress is
// reported after each write, in order. A failed write stops the writes queued behind it.
// Only the last batch's commit waits for the disk, and with it every batch before
// (PeerRepository::applyRowsInTurn).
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

private:
    struct Write {
        QCoro::Task<int> task;
        // The progress reported once it is written: rows asked for up to its end.
        int done = 0;
    };

    void askMore();
    QCoro::Task<> settleOldestWrite();
    QCoro::Task<> settleWritesDownTo(std::size_t kept);
    QCoro::Task<> endWith(std::exception_ptr failure, bool fromWrite);

    PeerRepository &m_repository;
    std::shared_ptr<PeerClient> m_client;
    QList<PeerKey> m_keys;
    PeerSyncProgress m_progress;
    std::shared_ptr<PeerRepository::WritesInTurn> m_turns = std::make_shared<PeerRepository::WritesInTurn>();
    // The rows requests under way, oldest first, and the writes queued, oldest first.
    std::deque<QCoro::Task<QList<PeerRow>>> m_fetches;
    std::deque<Write> m_writes;
    int m_asked = 0;
    int m_written = 0;
};

} // namespace kelmor
