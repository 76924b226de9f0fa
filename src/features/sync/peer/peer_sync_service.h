#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>

namespace kelmor {

class PeerClient;
class PeerRepository;

// Which rows move where: the later effective time stamp wins. Of one stamp on both sides,
// the row goes from the side that knows a later server revision of it, when both sides
// tell revisions (a peer of an older build tells none), else it stays. Both lists are
// ordered parents first, then by id.
struct PeerManifestDiff {
    QList<PeerKey> toPull;
    QList<PeerKey> toPush;
};

// Throws PeerFormatError "malformed peer key" for a key without "|" or beginning with it.
PeerManifestDiff diffManifests(const PeerManifest &local, const PeerManifest &remote);

enum class PeerSyncStage { Comparing, Receiving, Sending, PhotosIn, PhotosOut, Done };

struct PeerSyncSummary {
    int rowsReceived = 0;
    int rowsSent = 0;
    int filesReceived = 0;
    int filesSent = 0;
};

using PeerSyncProgress = std::function<void(PeerSyncStage stage, int done, int total)>;

// One exchange with a paired host: compare manifests, pull and push rows in batches of
// 100, fetch and send missing files, relink PDFs on both sides. A failure ends the run;
// what was written before it stays, and the next run moves only what still differs.
class PeerSyncService {
public:
    explicit PeerSyncService(PeerRepository &repository);

    static constexpr int kBatchSize = 100;
    // Rows requests under way at once while pulling. The host reads them one after
    // another and this side takes the answers in order: sixteen keep the host's database
    // reading while the answers before are read and written here. Their connections are
    // made while the manifests are read.
    static constexpr std::size_t kBatchesAhead = 16;

    QCoro::Task<PeerSyncSummary> syncWith(std::shared_ptr<PeerClient> client, PeerSyncProgress progress);

private:
    QCoro::Task<int> receiveRows(std::shared_ptr<PeerClient> client, QList<PeerKey> keys, PeerSyncProgress progress);
    QCoro::Task<int> sendRows(std::shared_ptr<PeerClient> client, QList<PeerKey> keys, PeerSyncProgress progress);
    QCoro::Task<int> receiveBlobs(std::shared_ptr<PeerClient> client, PeerSyncProgress progress);
    QCoro::Task<int> sendBlobs(std::shared_ptr<PeerClient> client, PeerSyncProgress progress);

    PeerRepository &m_repository;
};

} // namespace kelmor
