#include "features/sync/peer/peer_sync_service.h"

#include "core/common/off_loop.h"
#include "core/sync/content_hash.h"
#include "features/sync/domain/synced_tables.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_merge.h"
#include "features/sync/peer/peer_repository.h"
#include "features/sync/peer/peer_rows_pull.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace kelmor {
namespace {

// The winning keys of one side, collected in the manifests' order, where the keys of one
// table stand together, ordered by id. Parents first, then ids in order, is those runs of
// keys put in the tables' dependency order. A table's name and place are taken once per
// run, not once per key.
class WinnerList {
public:
    explicit WinnerList(qsizetype most) { m_keys.reserve(most); }

    void add(const QString &keyText)
    {
        const qsizetype bar = keyText.indexOf(QLatin1Char('|'));
        if (bar <= 0 || m_runs.empty() || QStringView(keyText).left(bar) != m_table) {
            PeerKey key = PeerKey::parse(keyText);
            m_table = key.table;
            m_runs.push_back(Run{dependencyPosition(key.table), m_keys.size(), 0});
            m_keys.append(std::move(key));
        } else {
            m_keys.append(PeerKey{m_table, keyText.mid(bar + 1)});
        }
        m_runs.back().end = m_keys.size();
    }

    QList<PeerKey> takeInDependencyOrder()
    {
        const auto byPosition = [](const Run &a, const Run &b) { return a.position < b.position; };
        if (std::is_sorted(m_runs.cbegin(), m_runs.cend(), byPosition))
            return std::move(m_keys);
        std::stable_sort(m_runs.begin(), m_runs.end(), byPosition);
        QList<PeerKey> keys;
        keys.reserve(m_keys.size());
        for (const Run &run : m_runs) {
            for (qsizetype i = run.begin; i < run.end; ++i)
                keys.append(std::move(m_keys[i]));
        }
        return keys;
    }

private:
    struct Run {
        int position;
        qsizetype begin;
        qsizetype end;
    };
    QList<PeerKey> m_keys;
    std::vector<Run> m_runs;
    QString m_table;
};

void report(const PeerSyncProgress &progress, PeerSyncStage stage, int done, int total)
{
    if (progress)
        progress(stage, done, total);
}

} // namespace

PeerManifestDiff diffManifests(const PeerManifest &local, const PeerManifest &remote)
{
    // Both maps hold their keys in the same order: one pass over the two meets every key
    // of either side once, without a look-up in the other map.
    const QMap<QString, PeerManifestEntry> &localRows = local.rows;
    const QMap<QString, PeerManifestEntry> &remoteRows = remote.rows;
    WinnerList pull(remoteRows.size());
    WinnerList push(localRows.size());
    // Without the other side's revisions, every row here that the server has would go to
    // it in every run.
    const bool revsTold = local.tellsServerRevs && remote.tellsServerRevs;
    auto here = localRows.cbegin();
    auto there = remoteRows.cbegin();
    while (here != localRows.cend() || there != remoteRows.cend()) {
        if (there == remoteRows.cend() || (here != localRows.cend() && here.key() < there.key())) {
            if (incomingWins(std::nullopt, here.value().stamp))
                push.add(here.key());
            ++here;
        } else if (here == localRows.cend() || there.key() < here.key()) {
            if (incomingWins(std::nullopt, there.value().stamp))
                pull.add(there.key());
            ++there;
        } else {
            const bool pulled = incomingWins(here.value().stamp, there.value().stamp);
            const bool pushed = incomingWins(there.value().stamp, here.value().stamp);
            if (pulled)
                pull.add(there.key());
            if (pushed)
                push.add(here.key());
            // The same stamp on both sides: the side that knows a later server revision of
            // the row brings it to the other.
            const bool sameStamp = !pulled && !pushed && revsTold;
            if (sameStamp && there.value().serverRev > here.value().serverRev)
                pull.add(there.key());
            else if (sameStamp && here.value().serverRev > there.value().serverRev)
                push.add(here.key());
            ++here;
            ++there;
        }
    }
    return PeerManifestDiff{pull.takeInDependencyOrder(), push.takeInDependencyOrder()};
}

PeerSyncService::PeerSyncService(PeerRepository &repository) : m_repository(repository) {}

QCoro::Task<PeerSyncSummary> PeerSyncService::syncWith(std::shared_ptr<PeerClient> client, PeerSyncProgress progress)
{
    report(progress, PeerSyncStage::Comparing, 0, 1);
    // Both manifests are read at once: this device's while the host reads its own. A
    // failure of either ends the run once both reads have ended, this side's first.
    // Meanwhile the connections for the rows requests, which run side by side, are made.
    auto readingHere = m_repository.manifest();
    auto readingThere = client->manifest();
    client->openConnections(int(kBatchesAhead));
    std::exception_ptr failure;
    PeerManifest here;
    try {
        here = co_await readingHere;
    } catch (...) {
        failure = std::current_exception();
    }
    PeerManifest there;
    try {
        there = co_await readingThere;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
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
    auto keeping = m_repository.linkHeldBlobs();
    co_await keeping;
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
    if (keys.isEmpty())
        co_return 0;
    PeerRowsPull pull(m_repository, std::move(client), std::move(keys), std::move(progress));
    auto pulling = pull.run();
    const int written = co_await pulling;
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
