#include "features/sync/peer/peer_tcp_server.h"

#include "core/network/low_delay_tcp_server.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace kelmor {
namespace {

// Follows the requests of one connection through the bytes that arrive, heads and
// bodies in turn, and says when one breaks the limits.
class RequestSizeGuard {
public:
    explicit RequestSizeGuard(PeerTcpServer::Authorizer authorizer) : m_authorizer(std::move(authorizer)) {}

    // False once the connection must be cut.
    bool take(QByteArray bytes)
    {
        while (!bytes.isEmpty()) {
            if (m_bodyLeft > 0) {
                const qint64 used = qMin<qint64>(m_bodyLeft, bytes.size());
                m_bodyLeft -= used;
                bytes.remove(0, used);
                continue;
            }
            m_head.append(bytes);
            bytes.clear();
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0)
                return m_head.size() <= PeerTcpServer::kMaxHeadBytes;
            if (end > PeerTcpServer::kMaxHeadBytes)
                return false;
            const QByteArray head = m_head.left(end);
            bytes = m_head.mid(end + 4);
            m_head.clear();
            if (!startBody(head))
                return false;
        }
        return true;
    }

private:
    bool startBody(const QByteArray &head)
    {
        qint64 length = 0;
        QByteArray authorization;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0)
                    return false;
            } else if (name == "transfer-encoding") {
                return false;
            } else if (name == "authorization") {
                authorization = value;
            }
        }
        const qint64 allowed = (!authorization.isEmpty() && m_authorizer && m_authorizer(authorization))
                                   ? PeerTcpServer::kMaxPairedBody
                                   : PeerTcpServer::kMaxUnpairedBody;
        if (length > allowed)
            return false;
        m_bodyLeft = length;
        return true;
    }

    PeerTcpServer::Authorizer m_authorizer;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
};

} // namespace

PeerTcpServer::PeerTcpServer(Authorizer authorizer, QObject *parent)
    : QTcpServer(parent), m_authorizer(std::move(authorizer))
{
}

void PeerTcpServer::abortConnections()
{
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
}

void PeerTcpServer::incomingConnection(qintptr descriptor)
{
    // Answers are larger than one segment: sent with delay, their last piece would wait
    // for the client's delayed acknowledgement, some 40 ms for every batch of rows.
    QTcpSocket *socket = acceptLowDelayConnection(descriptor, this);
    if (!socket)
        return;
    auto guard = std::make_shared<RequestSizeGuard>(m_authorizer);
    // The bytes the HTTP server left unread after its last turn. The first handler is
    // connected before the server's, so it sees each arrival first; the second one is
    // connected after the server took the connection, so it runs after the server's.
    auto leftOver = std::make_shared<qint64>(0);
    QPointer<QTcpSocket> watched(socket);
    connect(socket, &QTcpSocket::readyRead, socket, [watched, guard, leftOver] {
        if (!watched)
            return;
        const QByteArray arrived = watched->peek(watched->bytesAvailable()).mid(*leftOver);
        *leftOver = watched->bytesAvailable();
        if (!guard->take(arrived))
            watched->abort();
    });
    addPendingConnection(socket);
    // The HTTP server takes its pending connections now (it does so again, finding
    // none, when the listener announces the connection itself).
    emit newConnection();
    if (watched) {
        connect(socket, &QTcpSocket::readyRead, socket, [watched, leftOver] {
            if (watched)
                *leftOver = watched->bytesAvailable();
        });
    }
}

} // namespace kelmor
