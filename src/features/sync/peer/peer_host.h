#pragma once

#include "features/sync/peer/peer_protocol.h"
#include "features/sync/peer/peer_tcp_server.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kelmor {

class PeerRepository;

// The port the exchange host listens on.
inline constexpr quint16 kPeerPort = 47615;

// One address of this machine for the user to type on the other device.
struct PeerHostAddress {
    QString address;
    int port = kPeerPort;

    QString url() const { return QStringLiteral("http://%1:%2").arg(address).arg(port); }
};

// Access could not be opened (the port is taken, no network).
class PeerHostStartError : public std::runtime_error {
public:
    explicit PeerHostStartError(const QString &reason);
};

// Where the host listens and how long an unused token lives.
struct PeerHostOptions {
    QHostAddress address = QHostAddress::AnyIPv4;
    quint16 port = kPeerPort;
    // A token not used for longer than this is forgotten.
    std::chrono::milliseconds tokenIdleLimit{120'000};
};

// The listening side of the exchange: it holds the pairing code, the count of wrong
// codes and the issued tokens, and answers the "/peer" routes from the row store.
// Requests are served as they arrive, several interleaving at their waits. A token ends
// at its "/peer/finish", after an idle time, or when access closes; a wrong code counts
// until access closes, whatever right codes came between. Lives for the process.
class PeerHost : public QAbstractHttpServer {
    Q_OBJECT
public:
    using OrgIdSource = std::function<QCoro::Task<std::optional<QString>>()>;
    using OnApplied = std::function<void(int rows)>;

    using Options = PeerHostOptions;

    PeerHost(QString appVersion, QString deviceName, OnApplied onApplied, OrgIdSource orgIdSource,
             PeerRepository &repository, Options options = {});
    ~PeerHost() override;

    // Opens access with a new code, no tokens and no failures counted. Does nothing while
    // open. Throws PeerHostStartError when the port cannot be bound.
    void start();
    // Closes access: stops listening, cuts open connections and forgets every token.
    void stop();
    bool isListening() const;
    quint16 port() const;
    QString pairingCode() const { return m_pairingCode; }
    // Every IPv4 address of the machine but loopback and link-local ones, with the port.
    QList<PeerHostAddress> addresses() const;

    static constexpr int kMaxFailedPairings = 5;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

public:
    // One request as the routes see it.
    struct Request {
        QByteArray method;
        QString path;
        QByteArray authorization;
        QByteArray body;
    };
    // One answer: `raw` when set, else `jsonText` when set, else `json`.
    struct Answer {
        int status = 200;
        SyncJson json = SyncJson::object();
        // JSON text written already (off the event loop, for the large answers).
        std::optional<QByteArray> jsonText;
        std::optional<QByteArray> raw;
        bool bodyless = false;
    };

private:
    QCoro::Task<Answer> route(Request request);
    QCoro::Task<Answer> pair(Request request);
    QCoro::Task<Answer> blob(Request request, QString hash);
    // A file a paired client sent, hashed as it arrived: kept when it is what its path says.
    QCoro::Task<PeerRawAnswer> receivedFile(PeerReceivedFile file);
    // Whether the header names a live token; refreshes its idle time.
    bool isAuthorized(const QByteArray &authorization);
    bool holdsToken(const QByteArray &authorization) const;
    void dropExpiredTokens();

    QString m_appVersion;
    QString m_deviceName;
    OnApplied m_onApplied;
    OrgIdSource m_orgIdSource;
    PeerRepository &m_repository;
    Options m_options;
    QString m_pairingCode;
    int m_failedAttempts = 0;
    // Token → when it was last used (monotonic milliseconds).
    QHash<QString, qint64> m_tokens;
    QPointer<PeerTcpServer> m_server;
};

} // namespace kelmor
