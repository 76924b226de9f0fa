#pragma once

#include <QByteArray>
#include <QTcpServer>

#include <functional>

namespace kelmor {

// The listener of the exchange host. It watches each connection's bytes before the HTTP
// server collects them, so that a request whose body is larger than its sender may send
// is cut at its head instead of being read into memory whole: an unpaired sender may
// send a few kilobytes, a paired one a file. Chunked bodies and oversized heads are cut
// too.
class PeerTcpServer : public QTcpServer {
    Q_OBJECT
public:
    // Answers whether an "Authorization" header value belongs to a paired client.
    using Authorizer = std::function<bool(const QByteArray &authorization)>;

    PeerTcpServer(Authorizer authorizer, QObject *parent = nullptr);

    static constexpr qint64 kMaxHeadBytes = 16 * 1024;
    static constexpr qint64 kMaxUnpairedBody = 64 * 1024;
    static constexpr qint64 kMaxPairedBody = 1024LL * 1024 * 1024;

    // Cuts every open connection.
    void abortConnections();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Authorizer m_authorizer;
};

} // namespace kelmor
