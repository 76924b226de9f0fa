#include "features/sync/peer/peer_sync_service.h"

#include "core/common/off_loop.h"
#include "core/sync/content_hash.h"
#include "features/sync/domain/synced_tables.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_merge.h"
#include "features/sync/peer/peer_repository.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace kelmor {
namespace {

void sortByDependency(QList<PeerKey> &keys)
{
    // Each key's table position is looked up once rather than at every comparison.
    std::vector<std::pair<int, qsizetype>> order;
    order.reserve(std::size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i)
        order.emplace_back(dependencyPosition(keys.at(i).table), i);
    std::stable_sort(order.begin(), order.end(), [&keys](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return keys.at(a.second).id < keys.at(b.second).id;
    });
    QList<PeerKey> sorted;
    sorted.reserve(keys.size());
    for (const auto &[position, index] : order)
        sorted.append(std::move(keys[index]));
    keys = std::move(sorted);
}

QList<PeerKey> winners(const PeerManifest &from, const PeerManifest &against)
{
    QList<PeerKey> keys;
    for (auto it = from.cbegin(); it != from.cend(); ++it) {
        const auto other = against.constFind(it.key());
        const std::optional<QString> theirs =
            other == against.cend() ? std::nullopt : std::optional<QString>(other.value());
        if (incomingWins(theirs, it.value()))
            keys.append(PeerKey::parse(it.key()));
    }
    sortByDependency(keys);
    return keys;
}

void report(const PeerSyncProgress &progress, PeerSyncStage stage, int done, int total)
{
    if (progress)
        progress(stage, done, total);
}

} // namespace

PeerManifestDiff diffManifests(const PeerManifest &local, const PeerManifest &remote)
{
    return PeerManifestDiff{winners(remote, local), winners(local, remote)};
}

PeerSyncService::PeerSyncService(PeerRepository &repository) : m_repository(repository) {}

QCoro::Task<PeerSyncSummary> PeerSyncService::syncWith(std::shared_ptr<PeerClient> client, PeerSyncProgress progress)
{
    report(progress, PeerSyncStage::Comparing, 0, 1);
    auto readingHere = m_repository.manifest();
    const PeerManifest here = co_await readingHere;
    auto readingThere = client->manifest();
    const PeerManifest there = co_await readingThere;
    const PeerManifestDiff diff = diffManifests(here, there);

    PeerSyncSummary summary;
    auto receiving = receiveRows(client, diff.toPull, progress);
    summary.rowsReceived = co_await receiving;
    auto sending = sendRows(client, diff.toPush, progress);
    summary.rowsSent = co_await sending;
    auto fetching = receiveBlobs(client, progress);
    summary.filesReceived = co_await fetching;
    auto putting = sendBlobs(client, progress);
    summary.filesSent = co_await putting;
    auto linking = m_repository.linkDocumentPdfs();
    co_await linking;
    auto finishing = client->finish();
    co_await finishing;
    report(progress, PeerSyncStage::Done, 1, 1);
    co_return summary;
}

QCoro::Task<int> PeerSyncService::receiveRows(std::shared_ptr<PeerClient> client, QList<PeerKey> keys,
                                             PeerSyncProgress progress)
{
    int written = 0;
    const int total = int(keys.size());
    if (total == 0)
        co_return 0;
    // While a batch is written here, the next one is already asked for, so that the host
    // reads and encodes it meanwhile; once it is here, its write is queued behind the one
    // under way, so that the database goes from batch to batch without waiting for this
    // thread. Requests still go one at a time, each after the answer before it; batches
    // are written in order, one transaction each, and progress is reported after each
    // write. A failed write stops the writes queued behind it. Only the last batch's
    // commit waits for the disk, and with it every batch before (see applyRowsInTurn).
    const auto failed = std::make_shared<std::atomic_bool>(false);
    QCoro::Task<QByteArray> fetching = client->rowsAnswer(keys.mid(0, kBatchSize));
    std::optional<QCoro::Task<int>> writing;
    int writingEnd = 0;
    for (int offset = 0; offset < total; offset += kBatchSize) {
        const int end = std::min(offset + kBatchSize, total);
        const bool more = end < total;
        QList<PeerRow> rows;
        bool askedNext = false;
        std::exception_ptr fetchFailure;
        try {
            const QByteArray answer = co_await fetching;
            // The next batch is asked for before this answer is read, so that the host
            // reads it meanwhile.
            if (more) {
                fetching = client->rowsAnswer(keys.mid(end, kBatchSize));
                askedNext = true;
            }
            rows = PeerClient::readRows(answer);
        } catch (...) {
            fetchFailure = std::current_exception();
        }
        if (fetchFailure) {
            // The write under way ends first; its own failure goes before the fetch's.
            if (writing) {
                written += co_await *writing;
                report(progress, PeerSyncStage::Receiving, writingEnd, total);
            }
            // A batch already asked for is waited for, so that nothing is left going.
            if (askedNext) {
                try {
                    co_await fetching;
                } catch (...) {
                }
            }
            std::rethrow_exception(fetchFailure);
        }
        QCoro::Task<int> queued = m_repository.applyRowsInTurn(std::move(rows), failed, !more);
        std::exception_ptr writeFailure;
        if (writing) {
            try {
                written += co_await *writing;
                report(progress, PeerSyncStage::Receiving, writingEnd, total);
            } catch (...) {
                writeFailure = std::current_exception();
            }
        }
        if (writeFailure) {
            // The run ends with the write's failure; what was queued and asked for after
            // it is waited for first (it writes nothing), so that nothing is left going.
            try {
                co_await queued;
            } catch (...) {
            }
            if (more) {
                try {
                    co_await fetching;
                } catch (...) {
                }
            }
            std::rethrow_exception(writeFailure);
        }
        writing.emplace(std::move(queued));
        writingEnd = end;
    }
    written += co_await *writing;
    report(progress, PeerSyncStage::Receiving, total, total);
    co_return written;
}

QCoro::Task<int> PeerSyncService::sendRows(std::shared_ptr<PeerClient> client, QList<PeerKey> keys,
                                          PeerSyncProgress progress)
{
    int written = 0;
    const int total = int(keys.size());
    for (int offset = 0; offset < total; offset += kBatchSize) {
        const QList<PeerKey> batch = keys.mid(offset, kBatchSize);
        auto reading = m_repository.rowsFor(batch);
        const QList<PeerRow> rows = co_await reading;
        auto applying = client->apply(rows);
        const int applied = co_await applying;
        written += applied;
        report(progress, PeerSyncStage::Sending, offset + int(batch.size()), total);
    }
    co_return written;
}

QCoro::Task<int> PeerSyncService::receiveBlobs(std::shared_ptr<PeerClient> client, PeerSyncProgress progress)
{
    auto listing = m_repository.missingBlobs();
    const QStringList missing = co_await listing;
    if (missing.isEmpty())
        co_return 0;
    auto asking = client->blobsMissingThere(missing);
    const QStringList absentThere = co_await asking;
    const QSet<QString> absent(absentThere.cbegin(), absentThere.cend());
    QStringList wanted;
    for (const QString &hash : missing) {
        if (!absent.contains(hash))
            wanted.append(hash);
    }
    int stored = 0;
    for (const QString &hash : wanted) {
        QByteArray bytes;
        bool found = true;
        try {
            auto fetching = client->getBlob(hash);
            bytes = co_await fetching;
        } catch (const PeerException &error) {
            if (error.statusCode() != 404)
                throw;
            found = false;
        }
        if (found) {
            // Bytes that are not what the hash says are dropped like a missing file.
            auto storing = m_repository.storeBlob(hash, bytes);
            const bool kept = co_await storing;
            if (kept)
                ++stored;
        }
        report(progress, PeerSyncStage::PhotosIn, stored, int(wanted.size()));
    }
    co_return stored;
}

QCoro::Task<int> PeerSyncService::sendBlobs(std::shared_ptr<PeerClient> client, PeerSyncProgress progress)
{
    auto listing = m_repository.localBlobs();
    const QMap<QString, QString> here = co_await listing;
    if (here.isEmpty())
        co_return 0;
    auto asking = client->blobsMissingThere(here.keys());
    const QStringList needed = co_await asking;
    int sent = 0;
    for (const QString &hash : needed) {
        auto reading = m_repository.blobBytes(hash);
        const std::optional<QByteArray> bytes = co_await reading;
        if (!bytes)
            continue;
        // A file changed since its hash was taken is no longer that file.
        auto hashing = runOffLoop(&sha256OfBytes, *bytes);
        const QString actual = co_await hashing;
        if (actual != hash)
            continue;
        auto putting = client->putBlob(hash, *bytes);
        co_await putting;
        ++sent;
        report(progress, PeerSyncStage::PhotosOut, sent, int(needed.size()));
    }
    co_return sent;
}

} // namespace kelmor
