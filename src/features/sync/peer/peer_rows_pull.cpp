#include "features/sync/peer/peer_rows_pull.h"

#include "features/sync/peer/peer_client.h"

#include <algorithm>
#include <utility>

namespace kelmor {

PeerRowsPull::PeerRowsPull(PeerRepository &repository, std::shared_ptr<PeerClient> client, QList<PeerKey> keys,
                           PeerSyncProgress progress)
    : m_repository(repository), m_client(std::move(client)), m_keys(std::move(keys)), m_progress(std::move(progress))
{
}

QCoro::Task<int> PeerRowsPull::run()
{
    const int total = int(m_keys.size());
    askMore();
    for (int offset = 0; offset < total; offset += PeerSyncService::kBatchSize) {
        const int end = std::min(offset + PeerSyncService::kBatchSize, total);
        QList<PeerRow> rows;
        std::exception_ptr fetchFailure;
        try {
            QCoro::Task<QList<PeerRow>> fetch = std::move(m_fetches.front());
            m_fetches.pop_front();
            rows = co_await std::move(fetch);
            askMore();
        } catch (...) {
            fetchFailure = std::current_exception();
        }
        if (fetchFailure)
            co_await endWith(fetchFailure, false);
        m_writes.push_back(Write{m_repository.applyRowsInTurn(std::move(rows), m_turns, end == total), end});
        // At most kBatchesAhead writes wait in the database's queue.
        co_await settleWritesDownTo(PeerSyncService::kBatchesAhead);
    }
    co_await settleWritesDownTo(0);
    co_return m_written;
}

void PeerRowsPull::askMore()
{
    const int total = int(m_keys.size());
    while (m_asked < total && m_fetches.size() < PeerSyncService::kBatchesAhead) {
        m_fetches.push_back(m_client->rows(m_keys.mid(m_asked, PeerSyncService::kBatchSize)));
        m_asked = std::min(m_asked + PeerSyncService::kBatchSize, total);
    }
}

// Waits for the oldest queued write and reports it.
QCoro::Task<> PeerRowsPull::settleOldestWrite()
{
    Write oldest = std::move(m_writes.front());
    m_writes.pop_front();
    m_written += co_await std::move(oldest.task);
    if (m_progress)
        m_progress(PeerSyncStage::Receiving, oldest.done, int(m_keys.size()));
}

// Waits for the oldest writes until at most `kept` are queued; a failed one ends the run.
QCoro::Task<> PeerRowsPull::settleWritesDownTo(std::size_t kept)
{
    while (m_writes.size() > kept) {
        std::exception_ptr writeFailure;
        try {
            co_await settleOldestWrite();
        } catch (...) {
            writeFailure = std::current_exception();
        }
        if (writeFailure)
            co_await endWith(writeFailure, true);
    }
}

// Ends the run with `failure` once everything under way has ended, so that nothing is
// left going: the queued writes, then what was asked for and not read. After a failed
// fetch the writes before it still count (a write's own failure goes first); after a
// failed write those queued behind it write nothing and are not reported.
QCoro::Task<> PeerRowsPull::endWith(std::exception_ptr failure, bool fromWrite)
{
    while (!m_writes.empty()) {
        if (fromWrite) {
            QCoro::Task<int> left = std::move(m_writes.front().task);
            m_writes.pop_front();
            try {
                co_await std::move(left);
            } catch (...) {
            }
            continue;
        }
        try {
            co_await settleOldestWrite();
        } catch (...) {
            failure = std::current_exception();
            fromWrite = true;
        }
    }
    while (!m_fetches.empty()) {
        QCoro::Task<QList<PeerRow>> fetch = std::move(m_fetches.front());
        m_fetches.pop_front();
        try {
            co_await std::move(fetch);
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

} // namespace kelmor
