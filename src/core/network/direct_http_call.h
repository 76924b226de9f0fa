#pragma once

#include "core/network/http_call.h"

#include <QPointer>

#include <memory>

namespace kelmor {

// Sends one request as sendHttpRequest does (the same errors, whole-call time limit and
// answer cap; redirects are not followed), over a connection of its own that is kept open
// for the next request to the same server. The head and the body's first 256 KiB go out
// in one write with Nagle's algorithm off; a larger body follows a piece at a time as the
// connection takes it, and may come from the request's body device. The network access
// manager writes head and body apart, in pieces of 16 KB, with Nagle on, so a body of more
// than one piece waits for the server's delayed acknowledgement (some 40 ms a request);
// use this for a run of requests with larger bodies. The body of a 2xx answer goes to the
// request's answer device when it has one. A body device that cannot be read, or an
// answer device that refuses a write, throws HttpDeviceError. https connections verify
// the server's certificate and name as the network access manager does; the caller
// decides whether the address is acceptable. A kept connection that the server closed in
// the meantime is replaced once, as the network access manager does. For the main thread
// only.
QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request);

// Kept connections of one client's own, apart from the process's: a client whose
// connections must end with its work (a LAN exchange's run) sends through one and
// closes it. For the main thread only.
class DirectConnections {
public:
    DirectConnections();
    // Closes them.
    ~DirectConnections();
    DirectConnections(const DirectConnections &) = delete;
    DirectConnections &operator=(const DirectConnections &) = delete;

    // As openDirectConnections, among these connections.
    void open(const QUrl &url, int count);
    // As keptDirectConnections, among these connections.
    int kept(const QUrl &url) const;
    // Cuts every idle connection and every one being made. A request under way keeps
    // its connection until its answer, and then that connection is cut too: nothing is
    // kept any more.
    void close();
    bool isClosed() const;

private:
    friend QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request,
                                                           std::shared_ptr<DirectConnections> connections);
    QPointer<QObject> m_pool;
};

// As sendHttpRequestDirect, over the given connections (kept as long as the request runs).
QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request, std::shared_ptr<DirectConnections> connections);

// Opens connections to the server of `url` for requests that will follow, so that those
// do not wait for a connection to be made: up to `count` kept connections in all. Each
// is kept as an idle one once made (https: once encrypted) and dropped if it fails. For
// the main thread only.
void openDirectConnections(const QUrl &url, int count);
// The connections kept for the server of `url`: the idle ones and those being made.
int keptDirectConnections(const QUrl &url);

} // namespace kelmor
