/*
 * Takes incoming connections as sockets with the low-delay option set; the listener queues just
 * those whose descriptor was taken.
 */
#include "core/network/low_delay_tcp_server.h"

#include <QTcpSocket>

namespace kelmor {

QTcpSocket *acceptLowDelayConnection(qintptr descriptor, QObject *parent)
{
    auto *socket = new QTcpSocket(parent);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    // Set after the descriptor is taken, since the option acts on the open native socket.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

void LowDelayTcpServer::incomingConnection(qintptr descriptor)
{
    if (QTcpSocket *socket = acceptLowDelayConnection(descriptor, this))
        addPendingConnection(socket);
}

} // namespace kelmor
