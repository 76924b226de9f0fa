#pragma once

#include <QTcpServer>

class QTcpSocket;

namespace kelmor {

// Takes the connection `descriptor` as a socket that sends without delay (Nagle off), or
// returns null when the descriptor cannot be taken. An HTTP answer larger than one
// segment otherwise sends its last piece only after the client's delayed
// acknowledgement, some 40 ms for every answer.
QTcpSocket *acceptLowDelayConnection(qintptr descriptor, QObject *parent);

// A listener whose connections send without delay; give it to an HTTP server with bind().
class LowDelayTcpServer : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace kelmor
