#pragma once

#include "sync_server_api.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHttpServerResponder;
class QTcpSocket;

namespace kelmor::devserver {

// Keeps what a script names it for waiting until the test opens it, so that the test
// decides when it goes on instead of guessing with a delay: a request held before it is
// handled reaches the server only then (a push commits then, after whatever the test did
// meanwhile); an answer held after the request was handled arrives only then.
class RequestGate {
public:
    // Whether a request or an answer waits at the gate.
    bool holding() const { return !m_waiting.empty(); }
    // Lets what waits go on, in its order of arrival, and later ones through.
    void open();

private:
    friend class DevSyncServer;
    bool m_open = false;
    std::vector<std::function<void()>> m_waiting;
};

// What a test script makes of one request, instead of or on top of the real answer.
struct ScriptedReply {
    // The answer to give; none lets the real server answer.
    std::optional<int> status;
    QByteArray body;
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Never answer (the client must give up by itself).
    bool hang = false;
    // Close the connection without answering.
    bool drop = false;
    // Handle the request (a push commits), then close the connection without answering.
    bool dropAfterHandling = false;
    // Hold the request before it is handled until this gate opens.
    std::shared_ptr<RequestGate> gate;
    // Handle the request at once, but answer only once this gate opens (then after `delay`,
    // when both are set).
    std::shared_ptr<RequestGate> answerGate;
};

// The development sync server over HTTP: every request is handled by SyncServerApi and
// logged in one line. Listens on loopback only.
class DevSyncServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit DevSyncServer(ServerOptions options, QObject *parent = nullptr);
    ~DevSyncServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 listenOnLoopback(quint16 port = 0);
    QString baseUrl() const;

    SyncServerApi &api() { return m_api; }

    // Seams for tests: see each request first (and answer in its place), change real
    // answers, and watch every request.
    void setInterceptor(std::function<std::optional<ScriptedReply>(const ServerRequest &)> interceptor);
    void setResponseFilter(std::function<void(const ServerRequest &, ServerResponse &)> filter);
    void setRequestObserver(std::function<void(const ServerRequest &)> observer);
    // One line per request ("POST /sync/push 200 3 ms"); never bodies or tokens.
    void setLogSink(std::function<void(const QString &)> sink);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using Log = std::function<void(const QString &outcome)>;
    // Answers a request that was not dropped or hung: as scripted or as the server does.
    void respond(const std::shared_ptr<QHttpServerResponder> &responder, const QPointer<QTcpSocket> &socket,
                 const ServerRequest &incoming, const std::optional<ScriptedReply> &script, const Log &log);

    SyncServerApi m_api;
    quint16 m_port = 0;
    std::function<std::optional<ScriptedReply>(const ServerRequest &)> m_interceptor;
    std::function<void(const ServerRequest &, ServerResponse &)> m_filter;
    std::function<void(const ServerRequest &)> m_observer;
    std::function<void(const QString &)> m_log;
};

} // namespace kelmor::devserver
