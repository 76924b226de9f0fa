/*
 * Two controllers each hold a state value that is replaced whole and announced through `changed`.
 * The host side drives one PeerHost, made by its factory on the first start, and adds the rows
 * that host reports as applied to its state before bumping the data revision. The link side acts
 * as the client of one exchange: it asks the peer who it is, checks protocol and company, pairs,
 * syncs, and ends in a state with either a summary or an error.
 */
#include "features/sync/peer/peer_controllers.h"

#include "core/database/local_data_revision.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_messages.h"
#include "features/sync/peer/peer_repository.h"

namespace kelmor {

PeerHostController::PeerHostController(HostFactory factory, LocalDataRevision &revision, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_revision(revision)
{
}

PeerHostController::~PeerHostController()
{
    if (m_host)
        m_host->stop();
}

void PeerHostController::setState(PeerHostState state)
{
    // The new state is in place before the signal, so a slot that reads `state` sees what it was
    // told about.
    m_state = std::move(state);
    Q_EMIT changed();
}

void PeerHostController::start()
{
    if (m_host && m_host->isListening())
        return;
    try {
        // Thrown inside the try, so that a start during a hold of `whileClosed` ends in the
        // state's error, as a taken port does.
        if (m_closedHolds > 0)
            throw PeerHostStartError(QStringLiteral("the data are being restored"));
        // One host serves the process: requests still in flight after a close keep it.
        if (!m_host)
            m_host = m_factory([this](int rows) { applied(rows); });
        // Starting makes a new pairing code and binds the port, so code and addresses are read
        // only after it.
        m_host->start();
        PeerHostState state;
        state.running = true;
        state.pairingCode = m_host->pairingCode();
        state.addresses = m_host->addresses();
        setState(std::move(state));
    } catch (...) {
        // The host is still null when a hold or the factory threw on the first start. Otherwise it
        // is closed, so that an error state does not stand beside an open port.
        if (m_host)
            m_host->stop();
        PeerHostState state;
        state.error = readablePeerError(std::current_exception());
        setState(std::move(state));
    }
}

void PeerHostController::stop()
{
    if (m_host)
        m_host->stop();
    setState(PeerHostState());
}

void PeerHostController::applied(int rows)
{
    if (!m_state.running)
        return;
    PeerHostState state = m_state;
    state.error.reset();
    // Counts add up while access is open: batches of 200 and 50 rows show 250. The next start or
    // stop begins again at 0.
    state.receivedRows += rows;
    setState(std::move(state));
    m_revision.bump();
}

QCoro::Task<> PeerHostController::whileClosed(std::function<QCoro::Task<>()> work)
{
    // A count, not a flag: with two overlapping holds it goes 0, 1, 2, and the first to end leaves
    // 1, which still refuses a start. It rises before `stop`, whose signal could lead a slot to
    // call `start`.
    ++m_closedHolds;
    if (m_state.running || (m_host && m_host->isListening()))
        stop();
    std::exception_ptr failure;
    try {
        auto working = work();
        co_await working;
    } catch (...) {
        // Kept until the count is down again, since a failed `work` must not leave access closed
        // for good. Access is not reopened here in either case.
        failure = std::current_exception();
    }
    --m_closedHolds;
    if (failure)
        std::rethrow_exception(failure);
}

PeerLinkController::PeerLinkController(SyncConfigStore &store, PeerRepository &repository, QObject *parent)
    : QObject(parent), m_store(store), m_repository(repository)
{
}

void PeerLinkController::setState(PeerLinkState state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<> PeerLinkController::connectAndSync(QString address, QString code)
{
    // Nothing is awaited between this check and the busy state set below, so a second call finds
    // the first one's mark.
    if (m_state.busy)
        co_return;
    PeerLinkState starting;
    starting.busy = true;
    setState(starting);

    auto client = std::make_shared<PeerClient>(normalizePeerAddress(address));
    std::exception_ptr failure;
    PeerSyncSummary summary;
    std::optional<QString> peerName;
    try {
        auto asking = client->info();
        const PeerInfo info = co_await asking;
        // The other device answered here: a refusal further on (a code mistyped, another
        // version) is no reason to type the address again.
        auto remembering = rememberAddress(address);
        co_await remembering;
        if (info.protocol != kPeerProtocolVersion)
            throw PeerIncompatible();
        auto reading = m_store.orgId();
        const std::optional<QString> ownOrg = co_await reading;
        // An empty company counts as none here. An empty one on the other side fails the
        // comparison below, as this side's is not empty by then.
        if (!ownOrg || ownOrg->isEmpty())
            throw PeerNoCompanyHere();
        if (!info.orgId)
            throw PeerNoCompanyThere();
        if (*info.orgId != *ownOrg)
            throw PeerDifferentCompany();
        peerName = info.deviceName;
        PeerLinkState named = starting;
        named.peerName = peerName;
        setState(named);

        auto pairing = client->pair(code.trimmed());
        co_await pairing;
        PeerSyncService service(m_repository);
        // Each progress state starts from defaults, so `busy` must be set again: without it a
        // second exchange could begin during this one.
        auto running = service.syncWith(client, [this, peerName](PeerSyncStage stage, int done, int total) {
            PeerLinkState progress;
            progress.busy = true;
            progress.stage = stage;
            progress.done = done;
            progress.total = total;
            progress.peerName = peerName;
            setState(std::move(progress));
        });
        summary = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // The run is over, whatever its end: its connections to the other device are too.
    client->close();
    PeerLinkState finished;
    if (failure) {
        finished.error = readablePeerError(failure);
    } else {
        finished.summary = summary;
        finished.peerName = peerName;
    }
    setState(std::move(finished));
}

QCoro::Task<std::optional<QString>> PeerLinkController::lastAddress()
{
    return m_store.lastPeerAddress();
}

QCoro::Task<> PeerLinkController::rememberAddress(QString address)
{
    try {
        auto writing = m_store.setLastPeerAddress(peerAddressToKeep(address));
        co_await writing;
    } catch (...) {
        // Only a help for the next exchange: this one goes on without it.
    }
}

} // namespace kelmor
