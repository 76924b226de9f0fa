/*
 * Runs SyncApiClient against a test server and checks what it sends, returns and throws, along
 * with the rule for service URLs and the wording of server errors. init() gives each test, and
 * each row of a table, a new server with one company account and keeps its token, from which
 * client() builds clients. A test lets the server answer for itself or scripts a reply for a
 * method and path, then awaits a call and compares the outcome with the requests the server
 * recorded. A script has to be in place before the call it is meant for.
 */
#include "core/network/direct_http_call.h"
#include "core/network/http_call.h"
#include "core/network/service_url.h"
#include "core/sync/content_hash.h"
#include "features/sync/application/sync_api_errors.h"
#include "features/sync/data/sync_api_client.h"
#include "support/await_task.h"
#include "support/test_sync_server.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;
using std::chrono::milliseconds;

namespace {

ScriptedReply answer(int status, QByteArray body = {})
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// The buffer is opened for writing because getBlobInto is handed a device ready for use. It is
// shared, so the caller can still read data() after the call has ended or thrown.
std::shared_ptr<QBuffer> emptyBuffer()
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    return buffer;
}

// What a file call came to, in words the rows of a table can name.
QString fileCallOutcome(const SyncApiClient &api, const QString &call, const QString &hash, const QByteArray &bytes)
{
    // An exception of a type not caught below passes through to the test.
    try {
        if (call == QLatin1String("exists"))
            return test::await(api.blobExists(hash)) ? QStringLiteral("held") : QStringLiteral("not held");
        if (call == QLatin1String("put")) {
            // setData has to come before open: QBuffer takes no new data while it is open.
            auto file = std::make_shared<QBuffer>();
            file->setData(bytes);
            file->open(QIODevice::ReadOnly);
            test::await(api.putBlobFrom(hash, file));
            return QStringLiteral("stored");
        }
        if (call == QLatin1String("get"))
            return QStringLiteral("received %1 bytes").arg(test::await(api.getBlob(hash)).size());
        const auto target = emptyBuffer();
        // The inner try looks at the target before the outer handlers word the failure. In the 503
        // row the body is {"detail":"down"}, 17 bytes; had they been written to the target, data()
        // would not be empty and the row would fail with a text of its own.
        try {
            test::await(api.getBlobInto(hash, target));
        } catch (...) {
            // A refusal's body never goes into the file.
            if (!target->data().isEmpty())
                return QStringLiteral("refusal written into the file");
            throw;
        }
        return QStringLiteral("received %1 bytes").arg(target->data().size());
    } catch (const SyncApiException &error) {
        return QStringLiteral("refused %1").arg(error.statusCode());
    } catch (const HttpTimeoutError &) {
        return QStringLiteral("time-out");
    } catch (const HttpTransportError &) {
        return QStringLiteral("transport error");
    }
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once for each row, reading its values with QFETCH, so
// the two names must change together.
class TestSyncApiClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void trailingSlashIsDropped_data();
    void trailingSlashIsDropped();
    void headersFollowTheCall();
    void blobCalls();
    void fileCallOutcomes_data();
    void fileCallOutcomes();
    void largeFileTravelsWholeOverAKeptConnection();
    void logoutAcceptsEmptyNoContent();
    void sessionRecords();
    void answersOfTheWrongShapeFail_data();
    void answersOfTheWrongShapeFail();
    void idsAreOneEncodedSegment();
    void badHashesAreRefusedBeforeSending_data();
    void badHashesAreRefusedBeforeSending();
    void serviceAddressMustBeSafe_data();
    void serviceAddressMustBeSafe();
    void pushEventsKeepTheirKeyOrder();
    void timeLimitCoversTheWholeCall();
    void droppedConnectionIsATransportError();
    void errorMessages_data();
    void errorMessages();

private:
    std::unique_ptr<test::TestSyncServer> m_server;
    QString m_token;
    // Builds a new client on each call, so setToken or setTimeouts on one does not carry over to
    // the next.
    SyncApiClient client() const { return SyncApiClient(m_server->baseUrl(), m_token); }
};

void TestSyncApiClient::init()
{
    m_server = std::make_unique<test::TestSyncServer>();
    m_token = m_server->createCompanyAccount(QStringLiteral("eng@example.ru"), QStringLiteral("password-1"),
                                             QStringLiteral("Acme"));
    m_server->clearRequests();
    // The defaults are static and outlive a client, so the shortened ones of the time limit test
    // would otherwise cut into later calls. cleanup() puts them back too, and it runs even after a
    // failed check.
    SyncApiClient::setDefaultTimeouts({});
}

void TestSyncApiClient::cleanup()
{
    m_server.reset();
    SyncApiClient::setDefaultTimeouts({});
}

void TestSyncApiClient::trailingSlashIsDropped_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("none") << QString() << "/auth/account";
    QTest::newRow("one slash") << "/" << "/auth/account";
    // The server's own URL parsing folds "//", so only the address is compared there.
    QTest::newRow("two slashes keep one") << "//" << QString();
}

void TestSyncApiClient::trailingSlashIsDropped()
{
    QFETCH(QString, suffix);
    QFETCH(QString, expectedPath);
    const SyncApiClient api(m_server->baseUrl() + suffix, m_token);
    // One slash at most is dropped. left(size - 1) gives what should remain: "/" leaves nothing
    // and "//" leaves "/". For the empty suffix the length is -1, for which QString::left returns
    // the whole string, here empty.
    QCOMPARE(api.baseUrl(), m_server->baseUrl() + suffix.left(suffix.size() - 1));
    try {
        test::await(api.accountInfo());
    } catch (const SyncApiException &) {
        // "//auth/account" is no route of the server; only the path sent matters here.
    }
    QCOMPARE(m_server->requests().size(), 1);
    if (!expectedPath.isEmpty())
        QCOMPARE(m_server->requests().first().path, expectedPath);
}

void TestSyncApiClient::headersFollowTheCall()
{
    const SyncApiClient api = client();
    // The order of these six calls fixes the indexes used below: 0 account, 1 pending review, 2
    // PUT, 3 HEAD, 4 GET, 5 signup. A call added in between shifts them.
    test::await(api.accountInfo());
    test::await(api.pendingReview());
    const QByteArray bytes("logo");
    const QString hash = sha256OfBytes(bytes);
    test::await(api.putBlob(hash, bytes));
    QVERIFY(test::await(api.blobExists(hash)));
    QCOMPARE(test::await(api.getBlob(hash)), bytes);
    test::await(SyncApiClient(m_server->baseUrl()).signup(QStringLiteral("new@example.ru")));

    const QList<test::RecordedRequest> &requests = m_server->requests();
    QCOMPARE(requests.size(), 6);
    const QByteArray bearer = "Bearer " + m_token.toUtf8();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(requests[i].header("Authorization"), bearer);
    QVERIFY(!requests[0].hasHeader("Content-Type")); // GET /auth/account
    QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/json")); // GET pending-review
    QCOMPARE(requests[2].method, QByteArray("PUT"));
    QCOMPARE(requests[2].header("Content-Type"), QByteArray("application/octet-stream"));
    QCOMPARE(requests[3].method, QByteArray("HEAD"));
    QVERIFY(!requests[3].hasHeader("Content-Type"));
    QCOMPARE(requests[4].method, QByteArray("GET"));
    QVERIFY(!requests[4].hasHeader("Content-Type"));
    QVERIFY(!requests[5].hasHeader("Authorization")); // a client without a token
    QCOMPARE(requests[5].header("Content-Type"), QByteArray("application/json"));
}

void TestSyncApiClient::blobCalls()
{
    const SyncApiClient api = client();
    const QByteArray bytes("photo bytes");
    const QString hash = sha256OfBytes(bytes);
    const QString path = QStringLiteral("/blobs/") + hash;

    // A missing blob is an ordinary answer for blobExists and gives false, while getBlob has
    // nothing to return and throws with the 404.
    QVERIFY(!test::await(api.blobExists(hash)));
    try {
        test::await(api.getBlob(hash));
        QFAIL("a missing blob must throw");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 404);
    }
    test::await(api.putBlob(hash, bytes)); // the server answers 201 for a new file
    QVERIFY(test::await(api.blobExists(hash)));

    // A script set without a count is used once, then the server answers for itself again. A 500
    // must not come back as false, which would tell the caller that the blob is missing when the
    // server could not say.
    m_server->script("HEAD", path, answer(500));
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(api.blobExists(hash)));
    m_server->script("GET", path, answer(204));
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(api.getBlob(hash)));
    // 202 means accepted but not yet done; taken as success, it would let the caller count the
    // blob as stored. The script is spent after this call, so the upload below reaches the
    // server's own check.
    m_server->script("PUT", path, answer(202));
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(api.putBlob(hash, bytes)));

    // The server itself refuses bytes that do not match their hash.
    try {
        test::await(api.putBlob(hash, QByteArray("other bytes")));
        QFAIL("mismatching bytes must be refused");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 422);
    }
}

void TestSyncApiClient::fileCallOutcomes_data()
{
    QTest::addColumn<QString>("call");      // exists, put (from a file), get, getInto (into a file)
    QTest::addColumn<QString>("situation"); // what the server makes of it
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing file: exists") << "exists" << "missing" << "not held";
    QTest::newRow("missing file: get") << "get" << "missing" << "refused 404";
    QTest::newRow("missing file: get into a file") << "getInto" << "missing" << "refused 404";
    QTest::newRow("stored file: put") << "put" << "stored" << "stored";
    QTest::newRow("stored file: exists") << "exists" << "stored" << "held";
    QTest::newRow("stored file: get into a file") << "getInto" << "stored" << "received 5000 bytes";
    QTest::newRow("refused token: exists") << "exists" << "refused token" << "refused 401";
    QTest::newRow("refused token: put") << "put" << "refused token" << "refused 401";
    QTest::newRow("refused token: get") << "get" << "refused token" << "refused 401";
    QTest::newRow("refused token: get into a file") << "getInto" << "refused token" << "refused 401";
    QTest::newRow("forbidden: put") << "put" << "forbidden" << "refused 403";
    QTest::newRow("server error: put") << "put" << "server error" << "refused 503";
    QTest::newRow("server error: get into a file") << "getInto" << "server error" << "refused 503";
    QTest::newRow("no answer: put") << "put" << "no answer" << "time-out";
    QTest::newRow("no answer: get into a file") << "getInto" << "no answer" << "time-out";
    QTest::newRow("dropped: exists") << "exists" << "dropped" << "transport error";
    QTest::newRow("dropped: get into a file") << "getInto" << "dropped" << "transport error";
}

void TestSyncApiClient::fileCallOutcomes()
{
    QFETCH(QString, call);
    QFETCH(QString, situation);
    QFETCH(QString, expected);
    const QByteArray bytes(5000, 'f');
    const QString hash = sha256OfBytes(bytes);
    const QString path = QStringLiteral("/blobs/") + hash;
    SyncApiClient api = client();
    if (situation == QLatin1String("stored"))
        test::await(api.putBlob(hash, bytes));
    if (situation == QLatin1String("refused token"))
        api.setToken(QStringLiteral("not-a-session"));
    const QByteArray method = call == QLatin1String("exists") ? "HEAD" : call == QLatin1String("put") ? "PUT" : "GET";
    // With no status set, a script leaves the answer to the server. That is how the missing,
    // stored and refused-token rows get their 404, their bytes and their 401 although a script is
    // installed for them as well.
    ScriptedReply script;
    if (situation == QLatin1String("forbidden"))
        script = answer(403, R"({"detail":"Forbidden"})");
    if (situation == QLatin1String("server error"))
        script = answer(503, R"({"detail":"down"})");
    script.hang = situation == QLatin1String("no answer");
    script.drop = situation == QLatin1String("dropped");
    // Every try: a kept connection that closes unanswered is tried once more.
    m_server->script(method, path, script, -1);
    // The rows without an answer have to wait out the limit, so it is cut to 300 ms for them. The
    // others keep the defaults and do not fail on a slow machine.
    if (script.hang)
        api.setTimeouts({milliseconds(300), milliseconds(300)});

    QCOMPARE(fileCallOutcome(api, call, hash, bytes), expected);
    // The outcome must come from a call that reached the server, not from a check in the client.
    // last() is used because the stored rows have sent their upload first and a dropped call may
    // be sent twice.
    QVERIFY(!m_server->requests().isEmpty());
    QCOMPARE(m_server->requests().last().method, method);
}

void TestSyncApiClient::largeFileTravelsWholeOverAKeptConnection()
{
    // A photograph of several megabytes, of bytes that differ throughout.
    QByteArray bytes(6 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The fixed seed repeats the same words on every run. The length, 6291463, is odd, so a
    // transfer in blocks ends with a short one.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString hash = sha256OfBytes(bytes);
    auto photo = std::make_shared<QTemporaryFile>();
    QVERIFY(photo->open());
    // Writing leaves the position at the end of the file and nothing here moves it back, so the
    // full Content-Length checked below also shows that the upload starts from the beginning.
    QCOMPARE(photo->write(bytes), bytes.size());

    const SyncApiClient api = client();
    QVERIFY(!test::await(api.blobExists(hash)));
    // The server checks the body against its hash before it answers 201.
    test::await(api.putBlobFrom(hash, photo));
    QCOMPARE(m_server->requests().last().header("Content-Length"), QByteArray::number(bytes.size()));
    QVERIFY(test::await(api.blobExists(hash)));

    auto received = std::make_shared<QTemporaryFile>();
    QVERIFY(received->open());
    test::await(api.getBlobInto(hash, received));
    QVERIFY(received->seek(0));
    QCOMPARE(sha256OfDeviceNow(*received), std::optional<QString>(hash));
    QCOMPARE(received->size(), bytes.size());
    QVERIFY(test::await(api.getBlob(hash)) == bytes);

    // Every call went over the one connection kept for the server, none through the
    // network access manager.
    QCOMPARE(m_server->requests().size(), 5);
    QCOMPARE(keptDirectConnections(QUrl(m_server->baseUrl())), 1);
}

void TestSyncApiClient::logoutAcceptsEmptyNoContent()
{
    const SyncApiClient api = client();
    test::await(api.logout());
    QCOMPARE(m_server->requests().last().body, QByteArray("{}"));
    // The token is gone now.
    try {
        test::await(api.accountInfo());
        QFAIL("a revoked token must be refused");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 401);
    }
    m_server->script("POST", QStringLiteral("/auth/logout-all"), answer(500, "{\"detail\":\"down\"}"));
    QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(api.logoutAll()));
}

void TestSyncApiClient::sessionRecords()
{
    const SyncApiClient api = client();
    // The script answers with the token alone. The fields left out must come back empty, false or
    // unset and must not make the call fail.
    m_server->script("POST", QStringLiteral("/auth/select-company"), answer(200, R"({"access_token":"t1"})"));
    const AuthSession bare = test::await(api.selectCompany(QStringLiteral("org")));
    QCOMPARE(bare.accessToken, QStringLiteral("t1"));
    QVERIFY(bare.companies.isEmpty());
    QVERIFY(bare.pending.isEmpty());
    QVERIFY(!bare.mustChangePassword);
    QVERIFY(!bare.orgId);

    m_server->script("GET", QStringLiteral("/auth/documents/pending-review"),
                     answer(200, R"({"documents":[{"id":"d1","document_type":"work_order"},{"id":"d2","number":"7"}]})"));
    const QList<PendingReviewDocument> documents = test::await(api.pendingReview());
    QCOMPARE(documents.size(), 2);
    // The first document has no number and the second no type. Each gap becomes an empty string,
    // so an incomplete document does not cost the caller the whole list.
    QCOMPARE(documents[0].number, QString());
    QCOMPARE(documents[0].documentType, QStringLiteral("work_order"));
    QCOMPARE(documents[1].number, QStringLiteral("7"));
    QCOMPARE(documents[1].documentType, QString());

    // The real server's session for an account with one company.
    const AccountInfo account = test::await(api.accountInfo());
    QCOMPARE(account.companies.size(), 1);
    QCOMPARE(account.companies.first().name, QStringLiteral("Acme"));
    QVERIFY(account.companies.first().isAdmin);
    QVERIFY(!account.mustChangePassword);
}

void TestSyncApiClient::answersOfTheWrongShapeFail_data()
{
    QTest::addColumn<QByteArray>("body");
    // A plain literal streamed into a row is stored as a QString, hence the explicit QByteArray
    // for a column of that type.
    QTest::newRow("no access_token") << QByteArray(R"({"user_id":"u"})");
    QTest::newRow("token not text") << QByteArray(R"({"access_token":5})");
    QTest::newRow("a list") << QByteArray(R"([{"access_token":"t"}])");
    QTest::newRow("not JSON") << QByteArray("<html>");
    // The token is good here, so this row shows that the companies are checked as well and that no
    // half-read session is returned.
    QTest::newRow("company without name") << QByteArray(R"({"access_token":"t","companies":[{"org_id":"o"}]})");
}

void TestSyncApiClient::answersOfTheWrongShapeFail()
{
    QFETCH(QByteArray, body);
    m_server->script("POST", QStringLiteral("/auth/login"), answer(200, body));
    QVERIFY_THROWS_EXCEPTION(SyncFormatError, test::await(SyncApiClient(m_server->baseUrl())
                                                              .login(QStringLiteral("a@b.ru"), QStringLiteral("x"))));
}

void TestSyncApiClient::idsAreOneEncodedSegment()
{
    const SyncApiClient api = client();
    try {
        // The reserved characters are encoded: / becomes %2F, the space %20, ? %3F and # %23,
        // while the dots stay. Left as they are, the slashes would lead to another route, ? would
        // start a query and # would cut off the rest, send-for-approval included.
        test::await(api.sendForApproval(QStringLiteral("../a/b c?d#e")));
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 404); // no such document, but the route was found
    }
    QCOMPARE(m_server->requests().last().path, QStringLiteral("/auth/documents/..%2Fa%2Fb%20c%3Fd%23e/send-for-approval"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.sendForApproval(QString())));
}

void TestSyncApiClient::badHashesAreRefusedBeforeSending_data()
{
    QTest::addColumn<QString>("hash");
    // A hash must be 64 lower-case hex digits, as sha256OfBytes writes it. If upper case passed
    // too, the same blob could be asked for under two names.
    QTest::newRow("upper case") << sha256OfBytes("x").toUpper();
    QTest::newRow("path") << QStringLiteral("../../auth/account");
    QTest::newRow("short") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
}

void TestSyncApiClient::badHashesAreRefusedBeforeSending()
{
    QFETCH(QString, hash);
    const SyncApiClient api = client();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.blobExists(hash)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.getBlob(hash)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.putBlob(hash, "x")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.putBlobFrom(hash, std::make_shared<QBuffer>())));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(api.getBlobInto(hash, emptyBuffer())));
    // The exceptions do not tell when they were thrown; the empty list shows that none of the five
    // calls sent anything.
    QVERIFY(m_server->requests().isEmpty());
}

void TestSyncApiClient::serviceAddressMustBeSafe_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("acceptable");
    // https is accepted for a remote host, plain http where the traffic stays on this machine: the
    // 127 block, localhost and the IPv6 loopback.
    QTest::newRow("https") << "https://sync.example.com" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8765" << true;
    QTest::newRow("http loopback range") << "http://127.8.0.2" << true;
    QTest::newRow("http localhost") << "http://localhost:8765/" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]:8765" << true;
    QTest::newRow("http remote") << "http://sync.example.com" << false;
    QTest::newRow("http private range") << "http://192.168.1.5:8765" << false;
    // The name merely begins like localhost, so the host has to be compared whole and not by its
    // start.
    QTest::newRow("http localhost lookalike") << "http://localhost.example.com" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    QTest::newRow("no scheme") << "127.0.0.1:8765" << false;
}

void TestSyncApiClient::serviceAddressMustBeSafe()
{
    QFETCH(QString, url);
    QFETCH(bool, acceptable);
    QCOMPARE(isAcceptableServiceUrl(url), acceptable);
    if (!acceptable) {
        // Nothing is sent to such an address, the password least of all.
        QVERIFY_THROWS_EXCEPTION(InsecureServiceUrlError,
                                 test::await(SyncApiClient(url).login(QStringLiteral("a@b.ru"), QStringLiteral("pw"))));
    }
}

void TestSyncApiClient::pushEventsKeepTheirKeyOrder()
{
    PushEvent event;
    event.table = QStringLiteral("clients");
    event.id = QStringLiteral("c1");
    event.operation = QStringLiteral("upsert");
    event.data = SyncJson{{"zeta", 1}, {"alpha", "a"}};
    const PushResponse response = test::await(client().push({event}));
    QCOMPARE(response.results.size(), 1);
    QCOMPARE(response.results.first().status, QStringLiteral("ok"));
    // The body is compared byte by byte. A JSON type that sorts its keys would put alpha before
    // zeta and fail here. base_rev was not set on the event, yet it is sent, as null, and not left
    // out.
    QCOMPARE(m_server->requests().last().body,
             QByteArray(R"({"events":[{"table":"clients","id":"c1","operation":"upsert","base_rev":null,)"
                        R"("data":{"zeta":1,"alpha":"a"}}]})"));
}

void TestSyncApiClient::timeLimitCoversTheWholeCall()
{
    SyncApiClient api = client();
    api.setTimeouts({milliseconds(400), milliseconds(400)});

    ScriptedReply hang;
    hang.hang = true;
    m_server->script("GET", QStringLiteral("/auth/account"), hang);
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(HttpTimeoutError, test::await(api.accountInfo()));
    // The limit is 400 ms, and 50 ms are allowed for coarse timers. The check shows that the call
    // waited and did not fail at once for some other reason.
    QVERIFY(clock.elapsed() >= 350);

    // An answer that comes after the limit: held until the call has given up.
    ScriptedReply slow;
    slow.answerGate = std::make_shared<devserver::RequestGate>();
    m_server->script("GET", QStringLiteral("/auth/account"), slow);
    QVERIFY_THROWS_EXCEPTION(HttpTimeoutError, test::await(api.accountInfo()));
    slow.answerGate->open();

    // An answer within the limit passes; the limit is one a loaded machine keeps.
    api.setTimeouts({milliseconds(20'000), milliseconds(20'000)});
    ScriptedReply quick;
    // With a delay and no status, the script lets the server's own answer through 50 ms late. The
    // one company is the one init() created.
    quick.delay = milliseconds(50);
    m_server->script("GET", QStringLiteral("/auth/account"), quick);
    QCOMPARE(test::await(api.accountInfo()).companies.size(), 1);

    // The default seam reaches new clients.
    SyncApiClient::setDefaultTimeouts({milliseconds(300), milliseconds(300)});
    // A client takes the defaults when it is built, which is why new ones are made here.
    QCOMPARE(client().timeouts().standard, milliseconds(300));
    QCOMPARE(SyncApiClient(m_server->baseUrl()).timeouts().upload, milliseconds(300));
}

void TestSyncApiClient::droppedConnectionIsATransportError()
{
    ScriptedReply drop;
    drop.drop = true;
    // The network layer resends a request once on a closed connection: drop every try.
    m_server->script("POST", QStringLiteral("/sync/pull"), drop, -1);
    QVERIFY_THROWS_EXCEPTION(HttpTransportError, test::await(client().pull(0)));
    // A script with the count -1 is not used up, so without this the next pull would be dropped
    // too.
    m_server->clearScripts();
    // The next call goes through.
    const PullResponse page = test::await(client().pull(0));
    QVERIFY(!page.hasMore);
}

void TestSyncApiClient::errorMessages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    const QString session = QStringLiteral("Сессия истекла. Выйдите из аккаунта и войдите снова.");
    const QString innTaken = QStringLiteral("Компания с таким ИНН уже зарегистрирована на сервере. Если это ваша "
                                            "организация, выберите её в аккаунте или обратитесь к администратору сервера.");
    QTest::newRow("502 empty") << 502 << "" << "Ошибка сервера (502)";
    // The detail holds both words that pick a special text in other rows, password and inn. The
    // status must win over them.
    QTest::newRow("401 any") << 401 << R"({"detail":"password inn"})" << session;
    QTest::newRow("401 empty") << 401 << "" << session;
    // INN is looked for without regard to case, and the status decides together with it: the 400
    // below has the same body but shows its detail as it is.
    QTest::newRow("409 inn any case") << 409 << R"({"detail":"Company with this iNn exists"})" << innTaken;
    QTest::newRow("400 same body") << 400 << R"({"detail":"Company with this iNn exists"})"
                                   << "Company with this iNn exists";
    // Here the detail is a list of objects. The text is taken from msg, and INN in it picks the
    // advice about 10 or 12 digits.
    QTest::newRow("422 msg list") << 422 << R"({"detail":[{"msg":"INN has a wrong length"}]})"
                                  << "ИНН компании должен содержать 10 или 12 цифр. Исправьте в разделе «Компании».";
    QTest::newRow("403 password") << 403 << R"({"detail":"Password change required"})"
                                  << "Сначала смените временный пароль: Настройки → смена пароля или выйдите и "
                                     "пройдите вход заново.";
    QTest::newRow("403 other") << 403 << R"({"detail":"Forbidden"})" << "Forbidden";
    // An empty detail counts as none; the user would otherwise see a blank message.
    QTest::newRow("403 empty detail") << 403 << R"({"detail":""})" << "Ошибка сервера (403)";
    QTest::newRow("plain body") << 500 << "  Bad gateway \n" << "Bad gateway";
    QTest::newRow("detail of another type") << 500 << R"({"detail":5})" << R"({"detail":5})";
}

void TestSyncApiClient::errorMessages()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(syncApiErrorMessage(SyncApiException(status, body)), expected);
}

// The Q_OBJECT class stands in a .cpp file, so its moc output has to be included below, after the
// class, or the meta-object is missing at link time.
QTEST_GUILESS_MAIN(TestSyncApiClient)
#include "test_sync_api_client.moc"
