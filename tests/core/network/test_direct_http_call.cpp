#include "core/network/direct_http_call.h"
#include "core/network/http_call.h"
#include "support/await_task.h"
#include "support/test_sync_server.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;
using std::chrono::milliseconds;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

enum class Client { Shared, Direct };

HttpResponse sendWith(Client client, HttpRequest request)
{
    return test::await(client == Client::Direct ? sendHttpRequestDirect(std::move(request))
                                                : sendHttpRequest(std::move(request)));
}

// What a call came to, in words that both clients must share.
QString outcomeOf(Client client, const HttpRequest &request)
{
    try {
        const HttpResponse response = sendWith(client, request);
        return QStringLiteral("answer %1: %2").arg(response.status).arg(QString::fromUtf8(response.body));
    } catch (const HttpTimeoutError &) {
        return QStringLiteral("time-out");
    } catch (const HttpAnswerTooLargeError &) {
        return QStringLiteral("too large");
    } catch (const HttpTransportError &error) {
        return QStringLiteral("transport error %1").arg(error.networkError());
    }
}

HttpRequest postTo(const QString &url, QByteArray body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer secret-token"}};
    request.body = std::move(body);
    request.timeout = milliseconds(10'000);
    return request;
}

// A JSON body of about `size` bytes, different in every position.
QByteArray bodyOf(qsizetype size)
{
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i) + ' ';
    return "{\"text\":\"" + text + "\"}";
}

// Bytes that differ from one position to the next, so that a piece sent twice or out of
// order shows.
QByteArray patternOf(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// An open file holding `bytes`, left at its end: a body device is read from its start.
std::shared_ptr<QTemporaryFile> fileHolding(const QByteArray &bytes)
{
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open() || file->write(bytes) != bytes.size())
        qFatal("Cannot write a test file");
    return file;
}

std::shared_ptr<QBuffer> bufferFor(const QByteArray &bytes, QIODevice::OpenMode mode)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(bytes);
    buffer->open(mode);
    return buffer;
}

// A random-access device of `size` bytes that fails once `failAt` bytes went through it:
// a disk that stops part way, whether read from or written to.
class FailingDevice : public QIODevice {
public:
    FailingDevice(qint64 size, qint64 failAt) : m_size(size), m_failAt(failAt)
    {
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (pos() >= m_failAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 count = qMin(max, m_failAt - pos());
        std::fill(data, data + count, 'b');
        return count;
    }
    qint64 writeData(const char *, qint64 size) override
    {
        if (m_written + size > m_failAt) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += size;
        return size;
    }

private:
    qint64 m_size;
    qint64 m_failAt;
    qint64 m_written = 0;
};

QByteArray testFile(const char *name)
{
    QFile file(QStringLiteral(KELMOR_NETWORK_TEST_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing test file %s", name);
    return file.readAll();
}

// A TLS server on 127.0.0.1 with a self-signed certificate for "localhost" that answers
// every request with 200 "tls ok".
class TlsAnswerServer {
public:
    TlsAnswerServer()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(testFile("localhost_test.crt"), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(testFile("localhost_test.key"), QSsl::Rsa, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                    // The tests' requests are small: the head ends in the first bytes read.
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ntls ok");
                });
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("TLS test server cannot listen");
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QSslServer m_server;
};

// A TLS server on 127.0.0.1 with the "localhost" certificate that answers each request
// with its own body, once the whole body (by its Content-Length) has arrived.
class TlsEchoServer {
public:
    TlsEchoServer()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(testFile("localhost_test.crt"), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(testFile("localhost_test.key"), QSsl::Rsa, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto held = std::make_shared<QByteArray>();
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket, held] {
                    held->append(socket->readAll());
                    const qsizetype headEnd = held->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = held->left(headEnd).toLower();
                    const qsizetype field = head.indexOf("content-length:");
                    const qint64 length =
                        field < 0 ? 0 : head.mid(field + 15).split('\r').first().trimmed().toLongLong();
                    if (held->size() - headEnd - 4 < length)
                        return;
                    const QByteArray body = held->mid(headEnd + 4, length);
                    held->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("TLS echo server cannot listen");
    }
    QString url() const { return QStringLiteral("https://localhost:%1/echo").arg(m_server.serverPort()); }

private:
    QSslServer m_server;
};

// A plain HTTP server on 127.0.0.1 that answers every request with 200 "ok" and keeps the
// connection; counts the connections it accepted.
class CountingAnswerServer {
public:
    CountingAnswerServer()
    {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_accepted;
                m_sockets.append(socket);
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                    // The tests' requests are small: the head ends in the first bytes read.
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
            }
        });
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("Counting test server cannot listen");
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/peer/rows").arg(m_server.serverPort()); }
    int accepted() const { return m_accepted; }
    // The accepted connections that the client has not ended.
    int open() const
    {
        int count = 0;
        for (const QTcpSocket *socket : m_sockets)
            count += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return count;
    }

private:
    QTcpServer m_server;
    int m_accepted = 0;
    QList<QTcpSocket *> m_sockets;
};

} // namespace

class TestDirectHttpCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void requestArrivesWholeOnAKeptConnection();
    void failuresMatchTheSharedClient_data();
    void failuresMatchTheSharedClient();
    void bodyDeviceIsSentFromItsStart_data();
    void bodyDeviceIsSentFromItsStart();
    void answerDeviceTakesOnlySuccessfulBodies_data();
    void answerDeviceTakesOnlySuccessfulBodies();
    void failingDeviceDropsTheConnection_data();
    void failingDeviceDropsTheConnection();
    void droppedAnswerOnAKeptConnectionIsSentAgain_data();
    void droppedAnswerOnAKeptConnectionIsSentAgain();
    void openedConnectionsServeTheRequestsThatFollow();
    void ownConnectionsEndWhenClosed();
    void headerLinesCannotBeInjected();
    void httpsVerifiesTheServer_data();
    void httpsVerifiesTheServer();
    void largeBodiesOverTls();

private:
    std::unique_ptr<test::TestSyncServer> m_server;
    QString url(const QString &path) const { return m_server->baseUrl() + path; }
};

void TestDirectHttpCall::init() { m_server = std::make_unique<test::TestSyncServer>(); }

void TestDirectHttpCall::cleanup() { m_server.reset(); }

void TestDirectHttpCall::requestArrivesWholeOnAKeptConnection()
{
    ScriptedReply ok;
    ok.status = 200;
    ok.body = "{\"results\":[]}";
    m_server->script("POST", QStringLiteral("/sync/push"), ok, -1);
    // Bodies below, at and well above the pieces a socket buffer is written in.
    for (const qsizetype size : {qsizetype(10), qsizetype(16 * 1024), qsizetype(300 * 1024)}) {
        const QByteArray body = bodyOf(size);
        const HttpResponse response = test::await(sendHttpRequestDirect(postTo(url(QStringLiteral("/sync/push")), body)));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, ok.body);
        const test::RecordedRequest &arrived = m_server->requests().last();
        QCOMPARE(arrived.method, QByteArray("POST"));
        QCOMPARE(arrived.body, body);
        QCOMPARE(arrived.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(arrived.header("Authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(arrived.header("Content-Length"), QByteArray::number(body.size()));
    }
    QCOMPARE(m_server->requests().size(), 3);

    // A real answer of the server on the same connection, and a query kept as sent.
    HttpRequest get;
    get.method = "GET";
    get.url = QUrl(url(QStringLiteral("/no/such%20path?a=1&b=%C3%A9")));
    QCOMPARE(test::await(sendHttpRequestDirect(get)).status, 404);
    QCOMPARE(m_server->requests().last().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().last().path, QStringLiteral("/no/such%20path"));
    QVERIFY(m_server->requests().last().body.isEmpty());
}

void TestDirectHttpCall::failuresMatchTheSharedClient_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("scriptedStatus"); // 0: no script
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<qint64>("maxAnswer"); // 0: none
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("expected");

    QTest::newRow("refusal is an answer") << QByteArray("POST") << 400 << false << false << qint64(0) << false
                                          << "answer 400: scripted";
    QTest::newRow("server error is an answer") << QByteArray("POST") << 503 << false << false << qint64(0) << false
                                               << "answer 503: scripted";
    QTest::newRow("head has no body") << QByteArray("HEAD") << 200 << false << false << qint64(0) << false
                                      << "answer 200: ";
    QTest::newRow("no answer in time") << QByteArray("POST") << 0 << true << false << qint64(0) << false
                                       << "time-out";
    QTest::newRow("answer above the cap") << QByteArray("POST") << 200 << false << false << qint64(4) << false
                                          << "too large";
    QTest::newRow("connection dropped")
        << QByteArray("POST") << 0 << false << true << qint64(0) << false
        << QStringLiteral("transport error %1").arg(int(QNetworkReply::RemoteHostClosedError));
    QTest::newRow("nobody listening")
        << QByteArray("POST") << 0 << false << false << qint64(0) << true
        << QStringLiteral("transport error %1").arg(int(QNetworkReply::ConnectionRefusedError));
}

void TestDirectHttpCall::failuresMatchTheSharedClient()
{
    QFETCH(QByteArray, method);
    QFETCH(int, scriptedStatus);
    QFETCH(bool, hang);
    QFETCH(bool, drop);
    QFETCH(qint64, maxAnswer);
    QFETCH(bool, closedPort);
    QFETCH(QString, expected);

    QString base = m_server->baseUrl();
    if (closedPort) {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        base = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
        listener.close();
    }
    ScriptedReply reply;
    if (scriptedStatus != 0) {
        reply.status = scriptedStatus;
        reply.body = "scripted";
    }
    reply.hang = hang;
    reply.drop = drop;
    // Every try: both clients send once more when a kept connection closes unanswered.
    m_server->script(method, QStringLiteral("/sync/push"), reply, -1);

    HttpRequest request = postTo(base + QStringLiteral("/sync/push"), bodyOf(40 * 1024));
    request.method = method;
    if (method == "HEAD")
        request.body.clear();
    request.timeout = milliseconds(hang ? 300 : 10'000);
    if (maxAnswer > 0)
        request.maxAnswerBytes = maxAnswer;
    for (const Client client : {Client::Shared, Client::Direct})
        QCOMPARE(outcomeOf(client, request), expected);

    // The next call on the same server goes through.
    m_server->clearScripts();
    if (!closedPort)
        QCOMPARE(test::await(sendHttpRequestDirect(postTo(url(QStringLiteral("/no/such")), "{}"))).status, 404);
}

void TestDirectHttpCall::bodyDeviceIsSentFromItsStart_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("within the first write") << qsizetype(10);
    QTest::newRow("exactly one piece") << qsizetype(256 * 1024);
    QTest::newRow("a photograph of several pieces") << qsizetype(5 * 1024 * 1024 + 3);
}

void TestDirectHttpCall::bodyDeviceIsSentFromItsStart()
{
    QFETCH(qsizetype, size);
    ScriptedReply ok;
    ok.status = 200;
    ok.body = "{}";
    m_server->script("PUT", QStringLiteral("/blobs/file"), ok, -1);
    const QByteArray bytes = patternOf(size);
    HttpRequest request = postTo(url(QStringLiteral("/blobs/file")), QByteArray());
    request.method = "PUT";
    request.bodyDevice = fileHolding(bytes);
    // Twice over one kept connection: the second send reads the file from its start again.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(test::await(sendHttpRequestDirect(request)).status, 200);
        const test::RecordedRequest &arrived = m_server->requests().last();
        QCOMPARE(arrived.header("Content-Length"), QByteArray::number(size));
        QVERIFY(arrived.body == bytes);
    }
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(keptDirectConnections(request.url), 1);
}

void TestDirectHttpCall::answerDeviceTakesOnlySuccessfulBodies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("toDevice");

    QTest::newRow("a file arrives") << 200 << patternOf(3 * 1024 * 1024 + 5) << true;
    QTest::newRow("a refusal stays in memory") << 404 << QByteArray("{\"detail\":\"Blob not found\"}") << false;
    QTest::newRow("a server error stays in memory") << 503 << QByteArray("down") << false;
}

void TestDirectHttpCall::answerDeviceTakesOnlySuccessfulBodies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, toDevice);
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    m_server->script("GET", QStringLiteral("/blobs/file"), reply, -1);

    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(url(QStringLiteral("/blobs/file")));
    auto device = bufferFor(QByteArray(), QIODevice::WriteOnly);
    request.answerDevice = device;
    const HttpResponse response = test::await(sendHttpRequestDirect(request));
    QCOMPARE(response.status, status);
    QVERIFY(device->data() == (toDevice ? body : QByteArray()));
    QVERIFY(response.body == (toDevice ? QByteArray() : body));

    // The cap counts the bytes that went to the device too.
    request.maxAnswerBytes = body.size() - 1;
    request.answerDevice = bufferFor(QByteArray(), QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(HttpAnswerTooLargeError, test::await(sendHttpRequestDirect(request)));
}

void TestDirectHttpCall::failingDeviceDropsTheConnection_data()
{
    QTest::addColumn<bool>("bodyFails"); // else the answer's device fails
    QTest::newRow("body unreadable part way") << true;
    QTest::newRow("answer unwritable part way") << false;
}

void TestDirectHttpCall::failingDeviceDropsTheConnection()
{
    QFETCH(bool, bodyFails);
    constexpr qint64 kSize = 1024 * 1024;
    ScriptedReply answer;
    answer.status = 200;
    answer.body = patternOf(kSize);
    m_server->script("PUT", QStringLiteral("/blobs/file"), answer, -1);
    m_server->script("GET", QStringLiteral("/blobs/file"), answer, -1);
    const QString address = url(QStringLiteral("/blobs/file"));
    // A connection kept from an answered request, which the failing one takes.
    HttpRequest warm;
    warm.method = "GET";
    warm.url = QUrl(address);
    QCOMPARE(test::await(sendHttpRequestDirect(warm)).status, 200);
    QCOMPARE(keptDirectConnections(warm.url), 1);
    m_server->clearRequests();

    HttpRequest request = postTo(address, QByteArray());
    if (bodyFails) {
        request.method = "PUT";
        request.bodyDevice = std::make_shared<FailingDevice>(kSize, 300 * 1024);
    } else {
        request.method = "GET";
        request.answerDevice = std::make_shared<FailingDevice>(0, 100 * 1024);
    }
    try {
        test::await(sendHttpRequestDirect(request));
        QFAIL("a failing device must fail the call");
    } catch (const HttpDeviceError &error) {
        QVERIFY2(QByteArray(error.what()).contains(bodyFails ? "Input/output error" : "No space left on device"),
                 error.what());
    }
    // Half a request, or the rest of an answer, is never left on a kept connection.
    QCOMPARE(keptDirectConnections(warm.url), 0);
    if (bodyFails)
        QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(test::await(sendHttpRequestDirect(warm)).body, answer.body);
}

void TestDirectHttpCall::droppedAnswerOnAKeptConnectionIsSentAgain_data()
{
    QTest::addColumn<bool>("fromDevice");
    QTest::newRow("body in memory") << false;
    QTest::newRow("body from a device") << true;
}

void TestDirectHttpCall::droppedAnswerOnAKeptConnectionIsSentAgain()
{
    QFETCH(bool, fromDevice);
    const QString push = url(QStringLiteral("/sync/push"));
    ScriptedReply ok;
    ok.status = 200;
    ok.body = "{}";
    m_server->script("POST", QStringLiteral("/sync/push"), ok, -1);
    QCOMPARE(test::await(sendHttpRequestDirect(postTo(push, "{\"n\":1}"))).status, 200);

    // The kept connection closes before the answer: sent once more on a new one.
    ScriptedReply drop;
    drop.drop = true;
    m_server->clearScripts();
    m_server->script("POST", QStringLiteral("/sync/push"), drop, 1);
    m_server->script("POST", QStringLiteral("/sync/push"), ok, -1);
    HttpRequest again = postTo(push, "{\"n\":2}");
    if (fromDevice) {
        again.bodyDevice = bufferFor(again.body, QIODevice::ReadOnly);
        again.body.clear();
    }
    QCOMPARE(test::await(sendHttpRequestDirect(again)).status, 200);
    QCOMPARE(m_server->requests().size(), 3);
    QCOMPARE(m_server->requests().at(1).body, QByteArray("{\"n\":2}"));
    QCOMPARE(m_server->requests().at(2).body, QByteArray("{\"n\":2}"));

    // A new connection that closes unanswered is a failure, not sent again.
    test::TestSyncServer other;
    other.script("POST", QStringLiteral("/sync/push"), drop, -1);
    QVERIFY_THROWS_EXCEPTION(HttpTransportError,
                             test::await(sendHttpRequestDirect(postTo(other.baseUrl() + QStringLiteral("/sync/push"), "{}"))));
    QCOMPARE(other.requests().size(), 1);
}

void TestDirectHttpCall::openedConnectionsServeTheRequestsThatFollow()
{
    CountingAnswerServer server;
    const QUrl url(server.url());
    openDirectConnections(url, 3);
    QTRY_COMPARE_WITH_TIMEOUT(server.accepted(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(keptDirectConnections(url), 3, kWait);
    // Asking again for as many opens none; more than the kept limit opens up to it.
    openDirectConnections(url, 3);
    QCOMPARE(keptDirectConnections(url), 3);

    // Three requests side by side take the three connections: none is made for them.
    std::vector<QCoro::Task<HttpResponse>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(sendHttpRequestDirect(postTo(server.url(), "{}")));
    for (QCoro::Task<HttpResponse> &call : calls)
        QCOMPARE(test::await(std::move(call)).body, QByteArray("ok"));
    QCOMPARE(server.accepted(), 3);

    openDirectConnections(url, 100);
    QTRY_COMPARE_WITH_TIMEOUT(server.accepted(), 8, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(keptDirectConnections(url), 8, kWait);

    // Connections that cannot be made are dropped, and leave room for the next ones.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/peer/rows").arg(closed.serverPort()));
    closed.close();
    openDirectConnections(refused, 2);
    QCOMPARE(keptDirectConnections(refused), 2);
    QTRY_COMPARE_WITH_TIMEOUT(keptDirectConnections(refused), 0, kWait);
}

void TestDirectHttpCall::ownConnectionsEndWhenClosed()
{
    CountingAnswerServer server;
    const QUrl url(server.url());
    auto own = std::make_shared<DirectConnections>();
    own->open(url, 2);
    QTRY_COMPARE_WITH_TIMEOUT(server.open(), 2, kWait);
    // They are apart from the process's.
    QCOMPARE(keptDirectConnections(url), 0);
    // A request's connection is kept among them.
    QCOMPARE(test::await(sendHttpRequestDirect(postTo(server.url(), "{}"), own)).body, QByteArray("ok"));
    QCOMPARE(own->kept(url), server.accepted());

    own->close();
    QCOMPARE(own->kept(url), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, kWait);
    // A request after the close is answered on a new connection, which is not kept.
    const int before = server.accepted();
    QCOMPARE(test::await(sendHttpRequestDirect(postTo(server.url(), "{}"), own)).body, QByteArray("ok"));
    QCOMPARE(server.accepted(), before + 1);
    QCOMPARE(own->kept(url), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, kWait);
    own->open(url, 2);
    QCOMPARE(own->kept(url), 0);
}

void TestDirectHttpCall::headerLinesCannotBeInjected()
{
    HttpRequest request = postTo(url(QStringLiteral("/sync/push")), "{}");
    request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer x\r\nX-Injected: 1")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(sendHttpRequestDirect(request)));
    QVERIFY(m_server->requests().isEmpty());
}

void TestDirectHttpCall::httpsVerifiesTheServer_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");

    const QString refused = QStringLiteral("transport error %1").arg(int(QNetworkReply::SslHandshakeFailedError));
    QTest::newRow("unknown authority") << false << "localhost" << refused;
    QTest::newRow("trusted, its name") << true << "localhost" << "answer 200: tls ok";
    QTest::newRow("trusted, another name") << true << "127.0.0.1" << refused;
}

void TestDirectHttpCall::httpsVerifiesTheServer()
{
    QFETCH(bool, trusted);
    QFETCH(QString, host);
    QFETCH(QString, expected);
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS backend");

    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    const auto restore = qScopeGuard([before] { QSslConfiguration::setDefaultConfiguration(before); });
    if (trusted) {
        QSslConfiguration withTestAuthority = before;
        withTestAuthority.addCaCertificate(QSslCertificate(testFile("localhost_test.crt"), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(withTestAuthority);
    }
    TlsAnswerServer server;
    HttpRequest request = postTo(QStringLiteral("https://%1:%2/sync/push").arg(host).arg(server.port()), "{}");
    for (const Client client : {Client::Shared, Client::Direct})
        QCOMPARE(outcomeOf(client, request), expected);
}

void TestDirectHttpCall::largeBodiesOverTls()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS backend");
    QSslConfiguration withTestAuthority = QSslConfiguration::defaultConfiguration();
    const QSslConfiguration before = withTestAuthority;
    const auto restore = qScopeGuard([before] { QSslConfiguration::setDefaultConfiguration(before); });
    withTestAuthority.addCaCertificate(QSslCertificate(testFile("localhost_test.crt"), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(withTestAuthority);

    // A body of many pieces goes out as the encrypted bytes leave, and comes back into a
    // device; both whole.
    TlsEchoServer server;
    const QByteArray bytes = patternOf(3 * 1024 * 1024 + 11);
    HttpRequest request = postTo(server.url(), QByteArray());
    request.method = "PUT";
    request.bodyDevice = fileHolding(bytes);
    auto answer = bufferFor(QByteArray(), QIODevice::WriteOnly);
    request.answerDevice = answer;
    QCOMPARE(test::await(sendHttpRequestDirect(request)).status, 200);
    QCOMPARE(answer->data().size(), bytes.size());
    QVERIFY(answer->data() == bytes);
}

QTEST_GUILESS_MAIN(TestDirectHttpCall)
#include "test_direct_http_call.moc"
