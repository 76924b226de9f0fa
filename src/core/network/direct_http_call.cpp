#include "core/network/direct_http_call.h"

#include "core/common/await_within.h"
#include "core/network/http_answer_reader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kelmor {

namespace {

// Idle connections, by scheme, host and port. Owned by the application object, like the
// network access manager; a connection the server closes removes itself.
class DirectConnectionPool : public QObject {
public:
    static constexpr int kMaxIdlePerServer = 8;

    using QObject::QObject;

    // Cuts the idle connections and those being made; keeps nothing from now on.
    void close()
    {
        m_closed = true;
        for (QList<QPointer<QTcpSocket>> &idle : m_idle) {
            for (const QPointer<QTcpSocket> &socket : std::as_const(idle)) {
                if (!socket)
                    continue;
                QObject::disconnect(socket, nullptr, this, nullptr);
                socket->abort();
                socket->deleteLater();
            }
        }
        m_idle.clear();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_openingSockets)) {
            if (!socket)
                continue;
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            socket->deleteLater();
        }
        m_openingSockets.clear();
        m_opening.clear();
    }

    bool isClosed() const { return m_closed; }

    QTcpSocket *takeIdle(const QString &server)
    {
        QList<QPointer<QTcpSocket>> &idle = m_idle[server];
        while (!idle.isEmpty()) {
            QPointer<QTcpSocket> socket = idle.takeLast();
            if (!socket)
                continue;
            QObject::disconnect(socket, nullptr, this, nullptr);
            // Bytes that arrived while the connection was idle belong to no request.
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
                return socket;
            socket->abort();
            socket->deleteLater();
        }
        return nullptr;
    }

    void keep(const QString &server, QTcpSocket *socket)
    {
        QList<QPointer<QTcpSocket>> &idle = m_idle[server];
        idle.removeAll(nullptr);
        if (m_closed || idle.size() >= kMaxIdlePerServer) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        QObject::connect(socket, &QAbstractSocket::disconnected, this, [socket] { socket->deleteLater(); });
        idle.append(socket);
    }

    // Idle connections kept for the server, and those being made for it.
    int kept(const QString &server)
    {
        QList<QPointer<QTcpSocket>> &idle = m_idle[server];
        idle.removeAll(nullptr);
        return int(idle.size()) + m_opening.value(server);
    }

    // Makes a connection that becomes an idle one once made.
    void openIdle(const QString &server, const QUrl &url)
    {
        if (m_closed)
            return;
        ++m_opening[server];
        // Watched before it connects: a failure may be told at once.
        open(url, [this, server](QTcpSocket *socket) {
            m_openingSockets.append(socket);
            const auto made = [this, server, socket] {
                QObject::disconnect(socket, nullptr, this, nullptr);
                --m_opening[server];
                m_openingSockets.removeAll(socket);
                keep(server, socket);
            };
            if (auto *secure = qobject_cast<QSslSocket *>(socket))
                QObject::connect(secure, &QSslSocket::encrypted, this, made);
            else
                QObject::connect(socket, &QAbstractSocket::connected, this, made);
            QObject::connect(socket, &QAbstractSocket::errorOccurred, this, [this, server, socket] {
                QObject::disconnect(socket, nullptr, this, nullptr);
                --m_opening[server];
                m_openingSockets.removeAll(socket);
                socket->abort();
                socket->deleteLater();
            });
        });
    }

    // A new connection to the server of `url`, shown to `watch` before it is made.
    QTcpSocket *open(const QUrl &url, const std::function<void(QTcpSocket *)> &watch = {})
    {
        const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        const quint16 port = quint16(url.port(secure ? 443 : 80));
        if (secure) {
            // The default configuration verifies the certificate chain against the system's
            // authorities and the certificate's name against the host.
            auto *socket = new QSslSocket(this);
            if (watch)
                watch(socket);
            socket->connectToHostEncrypted(url.host(), port);
            return socket;
        }
        auto *socket = new QTcpSocket(this);
        if (watch)
            watch(socket);
        socket->connectToHost(url.host(), port);
        return socket;
    }

private:
    QHash<QString, QList<QPointer<QTcpSocket>>> m_idle;
    QHash<QString, int> m_opening;
    QList<QPointer<QTcpSocket>> m_openingSockets;
    bool m_closed = false;
};

// The process's connections, for every client without its own.
std::shared_ptr<DirectConnections> &processConnections()
{
    static std::shared_ptr<DirectConnections> connections;
    return connections;
}

QString directServerKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

bool isSendableHeaderText(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// The request's head; the body follows it apart (DirectExchange).
QByteArray directRequestHead(const HttpRequest &request, qint64 bodySize)
{
    const QUrl &url = request.url;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw std::invalid_argument("Not an http(s) address: " + url.toString().left(200).toStdString());
    if (request.method.isEmpty() || !isSendableHeaderText(request.method) || request.method.contains(' '))
        throw std::invalid_argument("Not an HTTP method: " + request.method.left(40).toStdString());

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (QHostAddress(url.host()).protocol() == QAbstractSocket::IPv6Protocol)
        host = '[' + host + ']';
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray head;
    head.reserve(256);
    head += request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : request.headers) {
        if (name.isEmpty() || !isSendableHeaderText(name) || name.contains(':') || !isSendableHeaderText(value))
            throw std::invalid_argument("Header not sendable: " + name.left(80).toStdString());
        head += name + ": " + value + "\r\n";
    }
    if (bodySize > 0 || request.method == "POST" || request.method == "PUT")
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    head += "\r\n";
    return head;
}

// Refuses devices that a request cannot be sent with or answered into.
void checkDirectDevices(const HttpRequest &request)
{
    if (const QIODevice *body = request.bodyDevice.get()) {
        if (!body->isOpen() || !body->isReadable() || body->isSequential())
            throw std::invalid_argument("A request's body device must be open for reading and random-access");
    }
    if (const QIODevice *answer = request.answerDevice.get()) {
        if (!answer->isOpen() || !answer->isWritable())
            throw std::invalid_argument("An answer device must be open for writing");
    }
}

// The network access manager's code for a socket failure, so that callers see the same
// HttpTransportError either way.
int directNetworkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::NetworkSessionFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The body goes out a piece at a time, the next piece only while the socket holds less
// than the window: neither the socket's buffer nor, over TLS, the encrypted copy ever
// holds a large body whole. The head and the first piece go in one write, so a body of
// up to one piece (a push) leaves in one segment.
constexpr qint64 kDirectBodyPiece = 256 * 1024;
constexpr qint64 kDirectSendWindow = 1024 * 1024;

// One request on one connection, driven by the socket's signals.
struct DirectExchange {
    DirectExchange(const HttpRequest &request, QByteArray head, qint64 bodySize)
        : reader(request.method == "HEAD", request.maxAnswerBytes, request.answerDevice.get()), head(std::move(head)),
          bodyBytes(request.body), bodyDevice(request.bodyDevice.get()), bodySize(bodySize)
    {
    }

    detail::SettledSignal done;
    bool finished = false;
    HttpAnswerReader reader;
    int networkError = QNetworkReply::NoError;
    QString errorText;

    QByteArray head;
    QByteArray bodyBytes;
    QIODevice *bodyDevice;
    qint64 bodySize;
    // The head is on its way: the body may follow. (Over TLS the handshake's writes
    // already signal written bytes.)
    bool headSent = false;
    qint64 bodySent = 0;
    // Why the body device gave fewer bytes than its size.
    QString bodyFailure;

    void finish()
    {
        if (finished)
            return;
        finished = true;
        Q_EMIT done.settled();
    }

    bool bodyQueued() const { return bodySent == bodySize; }

    // Appends the next piece of the body, at most `limit` bytes, to `into`; false when the
    // body device failed (the exchange is finished then).
    bool takeBodyPiece(QByteArray &into, qint64 limit)
    {
        const qint64 size = qMin(limit, bodySize - bodySent);
        if (size <= 0)
            return true;
        if (!bodyDevice) {
            into.append(bodyBytes.constData() + bodySent, qsizetype(size));
            bodySent += size;
            return true;
        }
        const qsizetype start = into.size();
        into.resize(start + qsizetype(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 read = bodyDevice->read(into.data() + start + got, size - got);
            if (read <= 0) {
                bodyFailure = read < 0 ? bodyDevice->errorString()
                                       : QStringLiteral("the body ended before its %1 bytes").arg(bodySize);
                finish();
                return false;
            }
            got += read;
        }
        bodySent += size;
        return true;
    }
};

qint64 directBytesUnsent(QTcpSocket *socket)
{
    qint64 unsent = socket->bytesToWrite();
    if (const auto *secure = qobject_cast<QSslSocket *>(socket))
        unsent += secure->encryptedBytesToWrite();
    return unsent;
}

// Tops up the socket with pieces of the body while it holds less than the window.
void feedDirectBody(QTcpSocket *socket, DirectExchange *state)
{
    while (state->headSent && !state->finished && !state->bodyQueued() &&
           directBytesUnsent(socket) < kDirectSendWindow) {
        QByteArray piece;
        if (!state->takeBodyPiece(piece, kDirectBodyPiece))
            return;
        socket->write(piece);
    }
}

void sendDirectWithoutDelay(QTcpSocket *socket, DirectExchange *state)
{
    // Set once connected: an unconnected socket has nothing to set it on.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray first = std::move(state->head);
    if (!state->takeBodyPiece(first, kDirectBodyPiece))
        return;
    socket->write(first);
    state->headSent = true;
    feedDirectBody(socket, state);
}

void startDirectExchange(QTcpSocket *socket, const std::shared_ptr<DirectExchange> &exchange, bool connected)
{
    DirectExchange *state = exchange.get();
    QObject *context = &state->done;
    // An answer that goes to a device is taken from the system a window at a time: after a
    // pause of the event loop the socket would otherwise read all the system holds (some
    // megabytes) at once.
    socket->setReadBufferSize(state->reader.writesToDevice() ? kDirectSendWindow : 0);
    QObject::connect(socket, &QIODevice::readyRead, context, [socket, state] {
        if (state->reader.take(socket->readAll()) != HttpAnswerReader::State::Reading)
            state->finish();
    });
    const auto ended = [socket, state](int networkError) {
        if (state->finished)
            return;
        state->reader.take(socket->readAll());
        if (state->reader.state() == HttpAnswerReader::State::Reading &&
            state->reader.takeEnd() == HttpAnswerReader::State::Failed) {
            state->networkError = networkError;
            state->errorText = socket->error() == QAbstractSocket::UnknownSocketError
                                   ? state->reader.failure()
                                   : socket->errorString();
        }
        state->finish();
    };
    QObject::connect(socket, &QAbstractSocket::errorOccurred, context,
                     [ended](QAbstractSocket::SocketError error) { ended(directNetworkErrorOf(error)); });
    QObject::connect(socket, &QAbstractSocket::disconnected, context,
                     [ended] { ended(QNetworkReply::RemoteHostClosedError); });
    if (!state->bodyQueued()) {
        const auto feed = [socket, state] { feedDirectBody(socket, state); };
        QObject::connect(socket, &QIODevice::bytesWritten, context, feed);
        if (auto *secure = qobject_cast<QSslSocket *>(socket))
            QObject::connect(secure, &QSslSocket::encryptedBytesWritten, context, feed);
    }
    if (connected) {
        sendDirectWithoutDelay(socket, state);
        return;
    }
    if (auto *secure = qobject_cast<QSslSocket *>(socket))
        QObject::connect(secure, &QSslSocket::encrypted, context, [secure, state] { sendDirectWithoutDelay(secure, state); });
    else
        QObject::connect(socket, &QAbstractSocket::connected, context, [socket, state] { sendDirectWithoutDelay(socket, state); });
}

void dropDirectConnection(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

DirectConnectionPool *poolOf(const QPointer<QObject> &pool) { return static_cast<DirectConnectionPool *>(pool.data()); }

// The process's connections, made again if the application object ended the former.
std::shared_ptr<DirectConnections> sharedDirectConnections()
{
    std::shared_ptr<DirectConnections> &connections = processConnections();
    if (!connections || connections->isClosed())
        connections = std::make_shared<DirectConnections>();
    return connections;
}

} // namespace

DirectConnections::DirectConnections() : m_pool(new DirectConnectionPool(QCoreApplication::instance())) {}

DirectConnections::~DirectConnections()
{
    close();
    // Not at once: the caller may end inside a signal of the last answer's socket, a child.
    if (m_pool)
        m_pool->deleteLater();
}

void DirectConnections::open(const QUrl &url, int count)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty() || !m_pool)
        return;
    const QString server = directServerKey(url);
    DirectConnectionPool *pool = poolOf(m_pool);
    for (int open = pool->kept(server); open < std::min(count, DirectConnectionPool::kMaxIdlePerServer); ++open)
        pool->openIdle(server, url);
}

int DirectConnections::kept(const QUrl &url) const { return m_pool ? poolOf(m_pool)->kept(directServerKey(url)) : 0; }

void DirectConnections::close()
{
    if (m_pool)
        poolOf(m_pool)->close();
}

bool DirectConnections::isClosed() const { return !m_pool || poolOf(m_pool)->isClosed(); }

void openDirectConnections(const QUrl &url, int count) { sharedDirectConnections()->open(url, count); }

int keptDirectConnections(const QUrl &url) { return sharedDirectConnections()->kept(url); }

QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request)
{
    return sendHttpRequestDirect(std::move(request), sharedDirectConnections());
}

QCoro::Task<HttpResponse> sendHttpRequestDirect(HttpRequest request, std::shared_ptr<DirectConnections> connections)
{
    checkDirectDevices(request);
    const qint64 bodySize = request.bodyDevice ? request.bodyDevice->size() : request.body.size();
    const QByteArray head = directRequestHead(request, bodySize);
    const QString server = directServerKey(request.url);
    const QDeadlineTimer deadline(request.timeout);
    if (!connections->m_pool)
        throw HttpTransportError(QNetworkReply::OperationCanceledError, QStringLiteral("connections ended"));
    DirectConnectionPool &pool = *poolOf(connections->m_pool);
    for (;;) {
        // Each try sends the body from its first byte.
        if (request.bodyDevice && !request.bodyDevice->seek(0))
            throw HttpDeviceError("Cannot read the request's body: " + request.bodyDevice->errorString().toStdString());
        QTcpSocket *socket = pool.takeIdle(server);
        const bool reused = socket != nullptr;
        if (!socket)
            socket = pool.open(request.url);
        auto exchange = std::make_shared<DirectExchange>(request, head, bodySize);
        startDirectExchange(socket, exchange, reused);
        if (!exchange->finished) {
            const auto left = std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime()));
            auto waiting = qCoro(&exchange->done, &detail::SettledSignal::settled, left);
            co_await std::move(waiting);
        }
        QObject::disconnect(socket, nullptr, &exchange->done, nullptr);
        const HttpAnswerReader &reader = exchange->reader;
        if (!exchange->finished) {
            dropDirectConnection(socket);
            throw HttpTimeoutError(request.timeout);
        }
        if (!exchange->bodyFailure.isEmpty()) {
            dropDirectConnection(socket);
            throw HttpDeviceError("Cannot read the request's body: " + exchange->bodyFailure.toStdString());
        }
        if (reader.state() == HttpAnswerReader::State::Complete) {
            // An answer that came before the whole body was handed over (an early refusal)
            // leaves the connection in the middle of the request.
            if (reader.keepsConnection() && exchange->bodyQueued() && socket->state() == QAbstractSocket::ConnectedState)
                pool.keep(server, socket);
            else
                dropDirectConnection(socket);
            co_return HttpResponse{reader.status(), reader.body()};
        }
        dropDirectConnection(socket);
        if (reader.tooLarge())
            throw HttpAnswerTooLargeError(*request.maxAnswerBytes);
        if (reader.deviceFailed())
            throw HttpDeviceError(reader.failure().toStdString());
        // A kept connection that the server closed while it was idle: once more on a new one.
        if (reused && !reader.started() && exchange->networkError == QNetworkReply::RemoteHostClosedError)
            continue;
        if (exchange->networkError == QNetworkReply::NoError)
            throw HttpTransportError(QNetworkReply::ProtocolFailure, reader.failure());
        throw HttpTransportError(exchange->networkError, exchange->errorText);
    }
}

} // namespace kelmor
