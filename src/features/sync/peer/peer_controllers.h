#pragma once

#include "features/sync/peer/peer_host.h"
#include "features/sync/peer/peer_sync_service.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelmor {

class LocalDataRevision;
class PeerRepository;
class SyncConfigStore;

struct PeerHostState {
    bool running = false;
    std::optional<QString> pairingCode;
    QList<PeerHostAddress> addresses;
    std::optional<QString> error;
    int receivedRows = 0;
};

// Opens and closes access on this device. Access stays open until `stop` or the end of
// the process, whether a screen shows it or not. Lives for the process.
class PeerHostController : public QObject {
    Q_OBJECT
public:
    // Makes the host once, handing it the function to call after rows were applied.
    using HostFactory = std::function<std::unique_ptr<PeerHost>(PeerHost::OnApplied onApplied)>;

    PeerHostController(HostFactory factory, LocalDataRevision &revision, QObject *parent = nullptr);
    ~PeerHostController() override;

    const PeerHostState &state() const { return m_state; }
    // The port the host listens on, 0 while access is closed.
    quint16 hostPort() const { return m_host && m_host->isListening() ? m_host->port() : 0; }
    // Opens access; a failure (a taken port, a restore running) ends in the state's error.
    void start();
    void stop();
    // Closes access and keeps it closed while `work` runs (a restore replacing the data).
    QCoro::Task<> whileClosed(std::function<QCoro::Task<>()> work);

Q_SIGNALS:
    void changed();

private:
    void setState(PeerHostState state);
    void applied(int rows);

    HostFactory m_factory;
    LocalDataRevision &m_revision;
    std::unique_ptr<PeerHost> m_host;
    int m_closedHolds = 0;
    PeerHostState m_state;
};

struct PeerLinkState {
    bool busy = false;
    std::optional<PeerSyncStage> stage;
    int done = 0;
    int total = 0;
    std::optional<PeerSyncSummary> summary;
    std::optional<QString> error;
    std::optional<QString> peerName;
};

// Connects to another device, refuses a peer of another version or company, pairs and
// runs one exchange at a time. Lives for the process.
class PeerLinkController : public QObject {
    Q_OBJECT
public:
    PeerLinkController(SyncConfigStore &store, PeerRepository &repository, QObject *parent = nullptr);

    const PeerLinkState &state() const { return m_state; }
    // Returns at once while a run is going on. Ends in the state's summary or error. Once
    // the other device has answered at `address`, that address is kept for the next
    // exchange (`lastAddress`), whatever becomes of the run; the code never is.
    QCoro::Task<> connectAndSync(QString address, QString code);
    // The address of the last exchange that reached the other device, none before one did.
    QCoro::Task<std::optional<QString>> lastAddress();

Q_SIGNALS:
    void changed();

private:
    void setState(PeerLinkState state);
    QCoro::Task<> rememberAddress(QString address);

    SyncConfigStore &m_store;
    PeerRepository &m_repository;
    PeerLinkState m_state;
};

} // namespace kelmor
