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
        m_waiting.rows.append(std::move(rows));
        m_waiting.done.append(end);
        co_await writeWaiting(end == total);
    }
    co_await settleWritesDownTo(0);
    co_return m_written;
}

QCoro::Task<> PeerRowsPull::writeWaiting(bool last)
{
    // Writes that have ended are told first: they make room in the queue.
    while (!m_writes.empty() && m_writes.front().task.isReady())
        co_await settleWritesDownTo(m_writes.size() - 1);
    if (!last && m_writes.size() >= kWritesQueued && m_waiting.rows.size() < kMostBatchesPerWrite)
        co_return;
    co_await settleWritesDownTo(kWritesQueued - 1);
    Batches batches = std::exchange(m_waiting, {});
    m_writes.push_back(
        Write{m_repository.applyListsInTurn(std::move(batches.rows), m_turns, last), std::move(batches.done)});
}

void PeerRowsPull::askMore()
{
    const int total = int(m_keys.size());
    while (m_asked < total && m_fetches.size() < PeerSyncService::kBatchesAhead) {
        m_fetches.push_back(m_client->rows(m_keys.mid(m_asked, PeerSyncService::kBatchSize)));
        m_asked = std::min(m_asked + PeerSyncService::kBatchSize, total);
    }
}

// Waits for the oldest queued write and reports each batch it wrote; throws the failure
// of the batch that it could not write.
QCoro::Task<> PeerRowsPull::settleOldestWrite()
{
    Write oldest = std::move(m_writes.front());
    m_writes.pop_front();
    const PeerRepository::ListsWritten written = co_await std::move(oldest.task);
    for (qsizetype i = 0; i < written.rows.size(); ++i) {
        m_written += written.rows.at(i);
        if (m_progress)
            m_progress(PeerSyncStage::Receiving, oldest.done.at(i), int(m_keys.size()));
    }
    if (written.failure)
        std::rethrow_exception(written.failure);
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
// failed write those queued behind it write nothing and are not reported. Batches that
// waited for a write are not written.
QCoro::Task<> PeerRowsPull::endWith(std::exception_ptr failure, bool fromWrite)
{
    m_waiting = {};
    while (!m_writes.empty()) {
        if (fromWrite) {
            QCoro::Task<PeerRepository::ListsWritten> left = std::move(m_writes.front().task);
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
