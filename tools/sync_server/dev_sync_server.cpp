/*
 * Answers HTTP on the loopback address by copying a request into a plain ServerRequest, handing it
 * to the API object and writing back the result. A scripted reply can lose, hold, replace or delay
 * an exchange: handleRequest deals with what happens before the API runs, respond with the rest.
 * Held work waits as closures in a RequestGate until open runs them. The closures hold weak
 * pointers, since the server or the socket may be gone by then.
 */
#include "dev_sync_server.h"

#include "core/network/http_method_name.h"
#include "core/network/low_delay_tcp_server.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace kelmor::devserver {

namespace {

void writeResponse(QHttpServerResponder &responder, const ServerRequest &request, const ServerResponse &response)
{
    const auto status = QHttpServerResponder::StatusCode(response.status);
    // No body on HEAD, 204 and 304: the client would read it as the next answer.
    if (request.method == "HEAD" || response.status == 204 || response.status == 304) {
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        return;
    }
    responder.write(response.body, response.contentType.isEmpty() ? QByteArray("application/json")
                                                                  : response.contentType,
                    status);
}

} // namespace

DevSyncServer::DevSyncServer(ServerOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_api(std::move(options))
{
}

DevSyncServer::~DevSyncServer() = default;

// Returns the port in use, or 0 when listening fails. With port 0 the system picks a free one,
// which is why the number is read back from the listener.
quint16 DevSyncServer::listenOnLoopback(quint16 port)
{
    // Answers go out without delay (a pull page is larger than one segment).
    auto *listener = new LowDelayTcpServer(this);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        delete listener;
        m_port = 0;
        return 0;
    }
    bind(listener);
    m_port = listener->serverPort();
    return m_port;
}

QString DevSyncServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

// Asked before the API sees the request; an empty result lets the request through as usual.
void DevSyncServer::setInterceptor(std::function<std::optional<ScriptedReply>(const ServerRequest &)> interceptor)
{
    m_interceptor = std::move(interceptor);
}

// Changes answers that come from the API; a reply with a scripted status does not pass through it.
void DevSyncServer::setResponseFilter(std::function<void(const ServerRequest &, ServerResponse &)> filter)
{
    m_filter = std::move(filter);
}

void DevSyncServer::setRequestObserver(std::function<void(const ServerRequest &)> observer)
{
    m_observer = std::move(observer);
}

void DevSyncServer::setLogSink(std::function<void(const QString &)> sink) { m_log = std::move(sink); }

bool DevSyncServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QElapsedTimer clock;
    clock.start();
    ServerRequest incoming;
    incoming.method = httpMethodName(request.method());
    // The path stays encoded so that a %2F inside an id is not mistaken for a separator.
    incoming.path = request.url().path(QUrl::FullyEncoded);
    for (const auto &[name, value] : request.headers())
        incoming.headers.insert(name.toLower(), value);
    incoming.body = request.body();
    if (m_observer)
        m_observer(incoming);

    std::optional<ScriptedReply> script;
    if (m_interceptor)
        script = m_interceptor(incoming);

    const Log log = [this, incoming, clock](const QString &outcome) {
        if (m_log)
            m_log(QStringLiteral("%1 %2 %3 %4 ms")
                      .arg(QString::fromLatin1(incoming.method), incoming.path, outcome)
                      .arg(clock.elapsed()));
    };

    // Dropped before the API runs, so the request leaves no trace in the server's state.
    if (script && script->drop) {
        log(QStringLiteral("dropped"));
        socket->abort();
        return true;
    }
    if (script && script->hang) {
        // Nothing is written; the client gives up by itself.
        log(QStringLiteral("hung"));
        return true;
    }

    // The responder can only be moved, while the closures kept below must be copyable, so they
    // share it.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    const QPointer<QTcpSocket> guard(socket);
    // A closed gate holds back the handling itself: the API runs when the gate opens and sees the
    // state of that moment.
    if (script && script->gate && !script->gate->m_open) {
        const QPointer<DevSyncServer> self(this);
        script->gate->m_waiting.push_back([self, responder, guard, incoming, script, log] {
            if (self)
                self->respond(responder, guard, incoming, script, log);
        });
        return true;
    }
    respond(responder, guard, incoming, script, log);
    return true;
}

void DevSyncServer::respond(const std::shared_ptr<QHttpServerResponder> &responder, const QPointer<QTcpSocket> &socket,
                            const ServerRequest &incoming, const std::optional<ScriptedReply> &script, const Log &log)
{
    // Checked before the API is called, so a client that left while its request was held causes no
    // change.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        log(QStringLiteral("gone"));
        return;
    }
    ServerResponse response;
    if (script && script->status) {
        response.status = *script->status;
        response.body = script->body;
    } else {
        response = m_api.handle(incoming);
        if (m_filter)
            m_filter(incoming, response);
    }
    // The API has already done its work here. The client loses the answer, but the change stands.
    if (script && script->dropAfterHandling) {
        log(QStringLiteral("%1, dropped").arg(response.status));
        socket->abort();
        return;
    }

    const std::chrono::milliseconds delay = script ? script->delay : std::chrono::milliseconds(0);
    const std::shared_ptr<RequestGate> answerGate = script ? script->answerGate : nullptr;
    if (delay.count() <= 0 && !(answerGate && !answerGate->m_open)) {
        writeResponse(*responder, incoming, response);
        log(QString::number(response.status));
        return;
    }
    // Checks the connection again, because the client may have left during the wait.
    const auto answer = [responder, socket, incoming, response, log] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            log(QStringLiteral("gone"));
            return;
        }
        writeResponse(*responder, incoming, response);
        log(QString::number(response.status));
    };
    const QPointer<DevSyncServer> self(this);
    // The delay starts when the answer gate opens, not when the request arrived, so the two waits
    // add up.
    const auto answerAfterDelay = [self, delay, answer] {
        if (!self)
            return;
        if (delay.count() <= 0)
            answer();
        else
            QTimer::singleShot(delay, self.data(), answer);
    };
    if (answerGate && !answerGate->m_open)
        answerGate->m_waiting.push_back(answerAfterDelay);
    else
        answerAfterDelay();
}

void RequestGate::open()
{
    // Set before the waiting calls run, so that a request they hand on finds the gate open and
    // does not queue again.
    m_open = true;
    // Walked from a list of its own: handling a request may change the gate meanwhile.
    std::vector<std::function<void()>> waiting;
    waiting.swap(m_waiting);
    for (const auto &handle : waiting)
        handle();
}

void DevSyncServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QByteArrayLiteral("{\"detail\":\"Not found\"}"), "application/json",
                    QHttpServerResponder::StatusCode::NotFound);
}

} // namespace kelmor::devserver
