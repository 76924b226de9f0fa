/*
 * Runs a peer sync host inside the test process and talks to it over loopback HTTP, checking
 * pairing, token lifetime, the row and file routes, body limits and failure answers. Before each
 * test a new data root, a device database on it and a listening host are built; the tests then
 * pair with the host's current code and send the token they get with later requests. Most requests
 * go through the HTTP helper or PeerClient, while raw sockets serve where a test must split the
 * bytes itself or claim a length it does not send. The host's callbacks work on fixture fields, so
 * a test can change the company while the host runs and can see which row counts were reported.
 */
#include "core/network/http_call.h"
#include "core/sync/content_hash.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_host.h"
#include "peer_fixture.h"
#include "support/small_file_system.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace kelmor;
using test::await;

namespace {

// The value is taken by copy, so the coroutine owns it whatever happens to the caller's variable
// afterwards.
QCoro::Task<std::optional<QString>> answerOrg(std::optional<QString> org) { co_return org; }

// The resident memory of this process, in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Where /proc cannot be opened both readings are 0, so a difference between two of them is 0
    // as well.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For example "VmRSS:   51200 kB" loses its six-character label, is trimmed to "51200 kB"
        // and gives 51200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

SyncJson jsonOf(const HttpResponse &response) { return SyncJson::parse(response.body.toStdString()); }

QString errorOf(const HttpResponse &response)
{
    // An answer object without an "error" field gives an empty string, so a comparison with an
    // expected message fails and shows the two texts.
    return QString::fromStdString(jsonOf(response).value("error", std::string()));
}

} // namespace

class PeerHostTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order of declaration: the host first, then the device, and
    // last the data root that holds the device's database. Keep this order when adding fields;
    // cleanup() follows the same one.
    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<test::PeerDevice> m_device;
    std::unique_ptr<PeerHost> m_host;
    // Read each time the host asks for its company, so assigning it takes effect without a
    // restart. An empty optional stands for a host without a company.
    std::optional<QString> m_org = QStringLiteral("org-1");
    // One entry for each time the host reported applied rows, holding the number it gave. An empty
    // list means that nothing was reported.
    QList<int> m_applied;

    // The port is asked for on each call because the system chooses it when the host starts, so an
    // address kept across stop() and start() could be out of date. An empty path gives the base
    // address that PeerClient takes.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_host->port()).arg(path); }

    // Sends one request and waits for its answer. Refusals come back as a response with their
    // status, so tests can compare 4xx and 5xx answers like any other. An empty token sends no
    // Authorization header at all, which is how the unpaired cases are made.
    HttpResponse call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                      const QString &token = {})
    {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(url(path));
        request.body = body;
        request.timeout = std::chrono::seconds(30);
        // Only POST bodies are labelled as JSON; a PUT carries the raw bytes of a file.
        if (method == "POST")
            request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        if (!token.isEmpty())
            request.headers.append({"Authorization", "Bearer " + token.toLatin1()});
        return await(sendHttpRequest(request));
    }

    // Pairs with the code the host has now and returns the token from the answer. A refusal gives
    // an empty string, since the QtTest check macros return without a value and cannot be used in
    // a function that returns one; the caller's next check then fails instead.
    QString pairedToken()
    {
        const HttpResponse answer =
            call("POST", QStringLiteral("/peer/pair"), QByteArray("{\"code\":\"") + m_host->pairingCode().toLatin1() + "\"}");
        if (answer.status != 200)
            return QString();
        return QString::fromStdString(jsonOf(answer)["token"].get<std::string>());
    }

    // Returns the status and, if asked, the host's refusal text. On 200 the text is cleared, so a
    // message from an earlier attempt does not linger in the caller's variable.
    int pairWith(const QString &code, QString *error = nullptr)
    {
        const HttpResponse answer =
            call("POST", QStringLiteral("/peer/pair"), QByteArray("{\"code\":\"") + code.toLatin1() + "\"}");
        if (error)
            *error = answer.status == 200 ? QString() : errorOf(answer);
        return answer.status;
    }

    // Gives a six-digit code that differs from the current one: "000000", or "111111" in the case
    // where "000000" happens to be the right code. Without that case a test of wrong codes would
    // fail at random.
    QString wrongCode() const
    {
        return m_host->pairingCode() == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    }

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so tokens, attempt
    // counts and database rows do not carry over from one row to the next.
    void init()
    {
        m_host.reset();
        m_device.reset();
        m_root = std::make_unique<test::TempDataRoot>();
        m_device = std::make_unique<test::PeerDevice>(m_root->databasePath());
        m_org = QStringLiteral("org-1");
        m_applied.clear();
        PeerHost::Options options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
        // number comes from m_host->port() once the host listens.
        options.port = 0;
        // Both lambdas capture the fixture and use its fields when called, not when the host is
        // built. The fixture therefore has to outlive the host, and the company set in m_org
        // counts at the time of each question.
        m_host = std::make_unique<PeerHost>(
            QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor"), [this](int rows) { m_applied.append(rows); },
            [this] { return answerOrg(m_org); }, m_device->repository, options);
        m_host->start();
        // A failed check here stops the test before it starts, instead of letting each request
        // fail on a port nobody listens on.
        QVERIFY(m_host->isListening());
    }

    // The host goes first because it was built on the device's repository, and the device goes
    // before the data root because its database file lies in there.
    void cleanup()
    {
        m_host.reset();
        m_device.reset();
        m_root.reset();
    }

    // Asks without a token and expects the values given to the host's constructor in init(), with
    // the company from the callback.
    void infoNeedsNoToken()
    {
        const HttpResponse answer = call("GET", QStringLiteral("/peer/info"));
        QCOMPARE(answer.status, 200);
        const PeerInfo info = PeerInfo::fromJson(jsonOf(answer));
        QCOMPARE(info.protocol, 1);
        QCOMPARE(info.orgId, m_org);
        QCOMPARE(info.deviceName, QStringLiteral("Kelmor"));
        QCOMPARE(info.appVersion, QStringLiteral("0.1.0+0"));
    }

    void everyOtherRouteNeedsAToken_data()
    {
        // QtTest stores a plain literal streamed into a row as a QString, which fits the path
        // column. The method column is a QByteArray, so its values have to be built explicitly.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("manifest") << QByteArray("POST") << "/peer/manifest";
        QTest::newRow("pair by GET") << QByteArray("GET") << "/peer/pair";
        // The info route is open to GET alone: the same path by POST falls under the token check.
        QTest::newRow("info by POST") << QByteArray("POST") << "/peer/info";
        QTest::newRow("a file") << QByteArray("GET") << (QStringLiteral("/peer/blobs/") + QString(64, QLatin1Char('a')));
        QTest::newRow("a bad hash") << QByteArray("GET") << "/peer/blobs/ABC";
        QTest::newRow("unknown") << QByteArray("DELETE") << "/elsewhere";
    }

    void everyOtherRouteNeedsAToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const HttpResponse answer = call(method, path);
        // The rows mix wrong methods, a malformed hash and an unknown path, yet the answer is the
        // same 401 for each. The token check thus has to come before routing, method and hash
        // checks, or an unpaired caller could tell the routes apart by their answers.
        QCOMPARE(answer.status, 401);
        QCOMPARE(errorOf(answer), QStringLiteral("not paired"));
    }

    // A token can end in two ways, each tried with a token that worked just before: the host is
    // stopped and started, or the exchange is closed by the finish route.
    void tokensEndWithAccessAndWithTheirExchange()
    {
        const QString token = pairedToken();
        QCOMPARE(token.size(), 32);
        QCOMPARE(call("POST", QStringLiteral("/peer/manifest"), {}, token).status, 200);
        const QString firstCode = m_host->pairingCode();
        // Closing and reopening access drops the tokens given out before, so the manifest request
        // that got 200 above gets 401 afterwards with the same token.
        m_host->stop();
        m_host->start();
        QCOMPARE(call("POST", QStringLiteral("/peer/manifest"), {}, token).status, 401);

        const QString next = pairedToken();
        QVERIFY(!next.isEmpty());
        // The finish request itself is still answered under its token; the token stops counting
        // after that. No document was added in this test, so the number of linked PDFs is 0.
        const HttpResponse finished = call("POST", QStringLiteral("/peer/finish"), {}, next);
        QCOMPARE(finished.status, 200);
        QCOMPARE(jsonOf(finished)["linked_pdfs"].get<int>(), 0);
        const HttpResponse after = call("POST", QStringLiteral("/peer/manifest"), {}, next);
        QCOMPARE(after.status, 401);
        QCOMPARE(errorOf(after), QStringLiteral("not paired"));
        Q_UNUSED(firstCode);
    }

    void wrongCodesLockPairingUntilAccessReopens_data()
    {
        QTest::addColumn<int>("wrongBefore");
        QTest::addColumn<int>("wrongAfterRight");
        // All five wrong codes are still answered with "wrong code"; the sixth attempt meets the
        // lock, even though it brings the right code.
        QTest::newRow("five wrong") << 5 << 0;
        // Four wrong codes, then a right one that pairs, then up to four more wrong ones. If the
        // success set the count back to zero, the total would stand at four and the last right
        // code would pair; as the count goes on, the first wrong code after it is the fifth and
        // locks.
        QTest::newRow("a right code counts nothing back") << 4 << 4;
    }

    void wrongCodesLockPairingUntilAccessReopens()
    {
        QFETCH(int, wrongBefore);
        QFETCH(int, wrongAfterRight);
        QString error;
        for (int i = 0; i < wrongBefore; ++i) {
            QCOMPARE(pairWith(wrongCode(), &error), 403);
            QCOMPARE(error, QStringLiteral("wrong code"));
        }
        if (wrongAfterRight > 0) {
            QCOMPARE(pairWith(m_host->pairingCode()), 200);
            for (int i = 0; i < wrongAfterRight; ++i)
                pairWith(wrongCode());
        }
        // The right code is refused too once the lock holds, and with a different text from that
        // of a wrong code.
        QCOMPARE(pairWith(m_host->pairingCode(), &error), 403);
        QCOMPARE(error, QStringLiteral("too many attempts, restart local sync on the host"));
        m_host->stop();
        m_host->start();
        // The code is read after the restart, so the check holds whether or not start() makes a
        // new one.
        QCOMPARE(pairWith(m_host->pairingCode()), 200);
    }

    // Checks that the limit of five holds for requests that overlap. A host that compared the code
    // first and counted later, after waiting for something else, would let more than five guesses
    // through.
    void guessesSentTogetherCountEachOne()
    {
        // QCoro tasks start when they are created, so all 50 requests are under way before the
        // first one is awaited. Calling pairWith() here would send them one after another and test
        // nothing new.
        std::vector<QCoro::Task<HttpResponse>> calls;
        for (int i = 0; i < 50; ++i) {
            HttpRequest request;
            request.method = "POST";
            request.url = QUrl(url(QStringLiteral("/peer/pair")));
            request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            request.body = QByteArray("{\"code\":\"") + wrongCode().toLatin1() + "\"}";
            calls.push_back(sendHttpRequest(request));
        }
        int wrong = 0;
        int locked = 0;
        for (auto &pending : calls) {
            const HttpResponse answer = await(std::move(pending));
            QCOMPARE(answer.status, 403);
            if (errorOf(answer) == QLatin1String("wrong code"))
                ++wrong;
            else if (errorOf(answer) == QLatin1String("too many attempts, restart local sync on the host"))
                ++locked;
        }
        QVERIFY2(wrong <= 5, qPrintable(QString::number(wrong)));
        // An answer with some third text adds to neither counter, so this sum fails on it. With
        // five guesses answered as wrong, the other 45 have to be locked out.
        QCOMPARE(wrong + locked, 50);
    }

    // The company is checked before the code: even the right code is refused while there is none.
    void aHostWithoutCompanyPairsNobodyAndCountsNothing()
    {
        m_org.reset();
        QString error;
        // Six wrong codes are one more than the five that lock pairing. Since the right code pairs
        // at the end without a restart, none of them was counted.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(pairWith(wrongCode(), &error), 403);
            QCOMPARE(error, QStringLiteral("host has no company"));
        }
        QCOMPARE(pairWith(m_host->pairingCode(), &error), 403);
        QCOMPARE(error, QStringLiteral("host has no company"));
        m_org = QStringLiteral("org-1");
        QCOMPARE(pairWith(m_host->pairingCode()), 200);
    }

    void fileRoutesCheckTheHashFirst_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QString valid(64, QLatin1Char('a'));
        QTest::newRow("upper case") << QByteArray("GET") << QString(64, QLatin1Char('A')) << 400 << "bad hash";
        // This row is wrong in two ways, a short hash and a method the route does not take. The
        // expected 400 instead of 405 shows that the hash is checked first.
        QTest::newRow("short, any method") << QByteArray("DELETE") << "abc" << 400 << "bad hash";
        // With a well-formed hash the method is what fails, and the error text is the name of the
        // refused method.
        QTest::newRow("delete") << QByteArray("DELETE") << valid << 405 << "DELETE";
        QTest::newRow("missing file") << QByteArray("GET") << valid << 404 << "no such blob";
    }

    void fileRoutesCheckTheHashFirst()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, hash);
        const QString token = pairedToken();
        const HttpResponse answer = call(method, QStringLiteral("/peer/blobs/") + hash, {}, token);
        // QTEST compares with the column of the current data row, so the expected status and text
        // need no QFETCH.
        QTEST(answer.status, "status");
        QTEST(errorOf(answer), "error");
        // The refusal came whole, and the same client goes on.
        QCOMPARE(call("POST", QStringLiteral("/peer/manifest"), {}, token).status, 200);
    }

    // The host hashes the bytes it receives and compares the result with the name in the path, so
    // a file cannot be stored under another file's hash.
    void filesAreStoredOnlyUnderTheirOwnHash()
    {
        const QString token = pairedToken();
        const QByteArray bytes("signature png");
        const QString hash = sha256OfBytes(bytes);
        const QString other = sha256OfBytes("something else");
        const HttpResponse refused = call("PUT", QStringLiteral("/peer/blobs/") + other, bytes, token);
        QCOMPARE(refused.status, 400);
        QCOMPARE(errorOf(refused), QStringLiteral("hash mismatch"));
        // The refused upload must leave nothing under the name it claimed, or a later look at the
        // folder would take the wrong bytes for that file.
        QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("sync_blobs/") + other)));

        const HttpResponse stored = call("PUT", QStringLiteral("/peer/blobs/") + hash, bytes, token);
        QCOMPARE(stored.status, 201);
        QCOMPARE(QString::fromStdString(jsonOf(stored)["stored"].get<std::string>()), hash);
        QVERIFY(QFile::exists(m_root->filePath(QStringLiteral("sync_blobs/") + hash)));
        // No row names it, so it is not served.
        QCOMPARE(call("HEAD", QStringLiteral("/peer/blobs/") + hash, {}, token).status, 404);
        // The hash is sent twice and expected back once, so repeats are merged. It counts as
        // missing although its file lies in the folder, because no row names it.
        const HttpResponse missing =
            call("POST", QStringLiteral("/peer/blobs-missing"),
                 QByteArray::fromStdString(SyncJson{{"hashes", {hash.toStdString(), hash.toStdString()}}}.dump()), token);
        QCOMPARE(jsonOf(missing)["missing"], SyncJson::array({hash.toStdString()}));
    }

    // Follows one client row through manifest, rows and apply over plain HTTP, so the JSON field
    // names and the "table|id" form of the keys are pinned here apart from PeerClient.
    void rowsTravelThroughTheRoutes()
    {
        const QString token = pairedToken();
        m_device->exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES "
                                      "('c-1', 'Клиент', '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000')"));
        const SyncJson manifest = jsonOf(call("POST", QStringLiteral("/peer/manifest"), "{}", token))["manifest"];
        QCOMPARE(manifest["clients|c-1"].get<std::string>(), std::string("2025-01-01T10:00:00.000"));

        // One key has a row and the other has none. The unknown key is left out of the answer
        // instead of failing the request, so one row comes back.
        const HttpResponse rows = call("POST", QStringLiteral("/peer/rows"), R"({"keys":["clients|c-1","clients|none"]})", token);
        QCOMPARE(rows.status, 200);
        QCOMPARE(jsonOf(rows)["rows"].size(), size_t(1));

        // The table name before the bar is empty, which makes the key malformed and not merely
        // unknown: 400 instead of an answer without rows.
        const HttpResponse malformed = call("POST", QStringLiteral("/peer/rows"), R"({"keys":["|x"]})", token);
        QCOMPARE(malformed.status, 400);
        QVERIFY(errorOf(malformed).contains(QStringLiteral("malformed peer key")));

        // The exported row is reused as a new one. Its id stands in two places, beside the data
        // and inside it, and both have to change together for the row to describe c-2.
        SyncJson row = jsonOf(rows)["rows"][0];
        row["id"] = "c-2";
        row["data"]["id"] = "c-2";
        const QByteArray apply = QByteArray::fromStdString(SyncJson{{"rows", {row}}}.dump());
        const HttpResponse first = call("POST", QStringLiteral("/peer/apply"), apply, token);
        QCOMPARE(jsonOf(first)["applied"].get<int>(), 1);
        // The callback was called once, with the same number as the answer. The replay below must
        // leave this list as it is.
        QCOMPARE(m_applied, QList<int>{1});
        // The same rows again are not newer: nothing is written or told.
        const HttpResponse replay = call("POST", QStringLiteral("/peer/apply"), apply, token);
        QCOMPARE(jsonOf(replay)["applied"].get<int>(), 0);
        QCOMPARE(m_applied, QList<int>{1});
    }

    // The host answers with what its repository read, and the client reads it back as
    // it was: the manifest and the rows, whatever the stored ids, stamps and values are.
    void exportsReachTheClientAsRead_data()
    {
        // The columns hold SQL expressions, not values: the test pastes them into an INSERT
        // statement. Text therefore carries its own single quotes, and NULL, char(), x'..' and
        // CAST reach SQLite as written.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QString>("deletedAt");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("serverRev");
        const QString ten = QStringLiteral("'2025-03-01T10:00:00.000'");
        const QString eleven = QStringLiteral("'2025-03-01T11:00:00.000'");
        QTest::newRow("edited; Cyrillic text, integer")
            << "'c-9'" << eleven << "NULL" << "'Замена масла'" << "7";
        QTest::newRow("deleted after the edit; ASCII text, NULL") << "'c-9'" << ten << eleven << "'oil change'" << "NULL";
        QTest::newRow("edited after the delete; quotes, backslash, control characters")
            << "'c-9'" << eleven << ten << "'a\"b\\c' || char(10, 9, 8, 12, 13, 1, 0, 31, 127) || 'd'" << "-3";
        // SQLite does not check text for valid UTF-8, so a CAST from a blob is a way to get such
        // bytes into a text column.
        QTest::newRow("only deleted; invalid UTF-8, real") << "'c-9'" << "''" << ten << "CAST(x'41c328ff80' AS TEXT)"
                                                            << "2.5";
        QTest::newRow("empty stamps; byte order mark, noncharacters, text in a number")
            << "'c-9'" << "''" << "''" << "char(65279, 65534, 1114111) || 'é'" << "'no number'";
        QTest::newRow("stamps that are no dates; blob, empty blob") << "'c-9'" << "20250301" << "1.5" << "x'00ff10'"
                                                                    << "x''";
        // The number is the smallest signed 64-bit integer, which a route through a double or a
        // negated positive value could not be trusted to keep.
        QTest::newRow("a stamp of bytes; empty text, large numbers")
            << "'c-9'" << "x'3230'" << "NULL" << "''" << "-9223372036854775808";
        QTest::newRow("Cyrillic id and stamp; large real") << "'Клиент «9»'" << "'сегодня'" << "NULL" << "NULL"
                                                           << "1e300";
        QTest::newRow("quotes, backslash, control characters in id and stamp")
            << "'a\"b\\c' || char(10, 1, 31)" << "'x\"' || char(9)" << "NULL" << "'c'" << "1";
        // char(65536) is U+10000 and sorts against the row with id char(57344), U+E000. In UTF-8
        // bytes, U+10000 comes after U+E000; in the UTF-16 units of a QString it starts with a
        // surrogate, 0xD800, and comes before it. An order taken from one form and expected in the
        // other would show here.
        QTest::newRow("past U+FFFF against U+E000") << "char(65536)" << "char(57344)" << "NULL" << "'c'" << "1";
        QTest::newRow("invalid UTF-8 id and stamp")
            << "CAST(x'41ff' AS TEXT)" << "CAST(x'41c3' AS TEXT)" << "NULL" << "'c'" << "1";
        // Two marks at the start tell more than one: a decoder that takes a leading mark for an
        // encoding sign would drop the first and leave a different id.
        QTest::newRow("byte order marks") << "char(65279, 65279) || 'x'" << "char(65279)" << "NULL" << "'c'" << "1";
    }

    void exportsReachTheClientAsRead()
    {
        QFETCH(QString, id);
        QFETCH(QString, updatedAt);
        QFETCH(QString, deletedAt);
        QFETCH(QString, comment);
        QFETCH(QString, serverRev);
        // Rows around the one of the data: ids that sort before and after it, one read
        // back as the same text when it is invalid UTF-8, one without any stamp, and a
        // row of another table.
        m_device->exec(QStringLiteral("INSERT INTO clients (id, name, comment, server_rev, rev, dirty, created_at, "
                                      "updated_at, deleted_at) VALUES (%1, 'Клиент «1»', %2, %3, 4, 1, "
                                      "'2025-03-01T09:00:00.000', %4, %5), "
                                      "('c-1', 'a', NULL, NULL, 0, 0, '2025-03-01T10:00:00.000', "
                                      "'2025-03-01T10:00:00.000', NULL), "
                                      "(char(57344), 'b', NULL, NULL, 0, 0, '2025-03-01T10:00:00.000', "
                                      "'2025-03-01T11:00:00.000', NULL), "
                                      "(CAST(x'41fe' AS TEXT), 'd', NULL, NULL, 0, 0, '2025-03-01T10:30:00.000', '', NULL), "
                                      "('z', 'e', NULL, NULL, 0, 0, '', '', NULL)")
                           .arg(id, comment, serverRev, updatedAt, deletedAt));
        // Adds the row of another table, tied to the fixed client c-1 and not to the row under
        // test, so it works for all the ids in the data.
        m_device->addDocument(QStringLiteral("c-1"));

        PeerClient client(url(QString()));
        await(client.pair(m_host->pairingCode()));
        // The repository is read directly for the expected value. Nothing is written between this
        // and the client's request, so the two manifests have to be equal.
        const PeerManifest manifest = await(m_device->repository.manifest());
        // Two empty manifests would be equal as well; this makes sure there is something to
        // compare.
        QVERIFY(manifest.rows.size() >= 6);
        const PeerManifest received = await(client.manifest());
        QVERIFY(received == manifest);
        QCOMPARE(received.rows.keys(), manifest.rows.keys());

        QList<PeerKey> keys;
        for (const QString &key : manifest.rows.keys())
            keys.append(PeerKey::parse(key));
        // A key without a row goes along with the real ones, and both ways of asking have to treat
        // it alike for the two lists to match.
        keys.append(PeerKey{QStringLiteral("clients"), QStringLiteral("missing")});
        const QList<PeerRow> exported = await(m_device->repository.rowsFor(keys));
        const QList<PeerRow> read = await(client.rows(keys));
        QVERIFY(exported.size() >= 5);
        QCOMPARE(read.size(), exported.size());
        // The rows are compared by position, so the order in which they arrive is checked together
        // with their content.
        for (qsizetype i = 0; i < exported.size(); ++i) {
            const PeerRow &sent = exported.at(i);
            const PeerRow &got = read.at(i);
            QCOMPARE(got.table, sent.table);
            QCOMPARE(got.id, sent.id);
            QCOMPARE(got.updatedAt, sent.updatedAt);
            QCOMPARE(got.rev, sent.rev);
            QCOMPARE(got.serverRev, sent.serverRev);
            QCOMPARE(got.dirty, sent.dirty);
            // The same text: a real stays a real, an integer an integer.
            QCOMPARE(QByteArray::fromStdString(got.data.dump()), QByteArray::fromStdString(sent.data.dump()));
        }
    }

    void badBodiesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The byte 0xff does not occur in valid UTF-8. The escape ends at the backslash that
        // follows it, so the quote and the brackets after it stay ordinary characters.
        QTest::newRow("not utf-8") << QByteArray("{\"keys\":[\"\xff\"]}") << 400;
        QTest::newRow("not json") << QByteArray("{keys") << 400;
        // This and the next row are valid JSON of the wrong shape: they pass the parser and fail
        // when the keys are taken out, hence 500 where unreadable bodies give 400.
        QTest::newRow("not an object") << QByteArray("[]") << 500;
        QTest::newRow("keys not a list") << QByteArray("{\"keys\":3}") << 500;
    }

    void badBodiesAreRefused()
    {
        QFETCH(QByteArray, body);
        const QString token = pairedToken();
        QTEST(call("POST", QStringLiteral("/peer/rows"), body, token).status, "status");
        // Asked after the refusal to show that the bad body did not bring the host down.
        QCOMPARE(call("GET", QStringLiteral("/peer/info")).status, 200);
    }

    void failuresDoNotTellLocalPaths()
    {
        const QString token = pairedToken();
        // A trigger makes the write fail with a text naming the data root.
        m_device->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clients BEGIN SELECT RAISE(ABORT, '%1'); END")
                           .arg(m_root->path()));
        // A row in the form the apply route takes, complete enough that the insert reaches the
        // trigger and fails there with the trigger's text.
        const SyncJson row = SyncJson{{"table", "clients"},
                                      {"id", "c-9"},
                                      {"updated_at", "2025-01-01T10:00:00.000"},
                                      {"data", {{"id", "c-9"}, {"name", "x"}, {"created_at", "2025-01-01T10:00:00.000"},
                                                {"updated_at", "2025-01-01T10:00:00.000"}}}};
        const HttpResponse answer = call("POST", QStringLiteral("/peer/apply"),
                                         QByteArray::fromStdString(SyncJson{{"rows", {row}}}.dump()), token);
        QCOMPARE(answer.status, 500);
        QVERIFY(!answer.body.contains(m_root->path().toUtf8()));
        // The write was aborted, so no applied rows may be reported.
        QVERIFY(m_applied.isEmpty());
    }

    // A paired client may send on each route what the client sends there at most: a head
    // that says more is cut before any of the body is read.
    void oversizedBodiesAreCutAtTheirHead_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("length");
        // Each length is one byte over the route's limit, here 64 MiB + 1 = 67108865. The addition
        // binds more tightly than the streaming operator, so the sum is what gets stored, and the
        // LL suffix gives it the type of the qint64 column.
        QTest::newRow("rows to write") << QByteArray("POST") << "/peer/apply" << (64LL << 20) + 1;
        QTest::newRow("keys") << QByteArray("POST") << "/peer/rows" << (1LL << 20) + 1;
        QTest::newRow("hashes") << QByteArray("POST") << "/peer/blobs-missing" << (32LL << 20) + 1;
        QTest::newRow("manifest") << QByteArray("POST") << "/peer/manifest" << (64LL << 10) + 1;
        QTest::newRow("a file") << QByteArray("PUT") << (QStringLiteral("/peer/blobs/") + QString(64, QLatin1Char('a')))
                                << (1LL << 30) + 1;
    }

    void oversizedBodiesAreCutAtTheirHead()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(qint64, length);
        const QString token = pairedToken();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_host->port());
        QVERIFY(socket.waitForConnected(10'000));
        // The head promises the full length, but a single byte of body follows. A host that waited
        // for the rest would keep the connection open and let the next check time out. A raw
        // socket is needed, as the helper would send a length that matches its body.
        socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                     token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n{");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 30'000);
        // The connection closes without any answer; bytes received before the close would still be
        // counted here.
        QCOMPARE(socket.bytesAvailable(), qint64(0));
        // The cut ends the connection but not the pairing: the same token goes on working on a new
        // one.
        QCOMPARE(call("POST", QStringLiteral("/peer/manifest"), {}, token).status, 200);
    }

    // A file arrives in many pieces, on a connection that served a request before.
    void aFileSentInPiecesIsStoredWhole()
    {
        const QString token = pairedToken();
        m_device->exec(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                      "created_at, updated_at) VALUES ('d-1', 'defect_report', 'D-1', 'draft', 'ru', "
                                      "'2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000')"));
        // The pattern repeats after 251 bytes, which does not divide the piece size: 262144 leaves
        // a remainder of 100. A lost, doubled or swapped piece therefore changes the bytes and
        // with them the hash.
        QByteArray bytes;
        for (int i = 0; i < 3 * 1024 * 1024; ++i)
            bytes.append(char(i * 7 % 251));
        const QString hash = sha256OfBytes(bytes);
        // A photo row names the hash before the file arrives, so the upload has a row to fill in;
        // the test reads that row's original_path at the end.
        m_device->exec(QStringLiteral("INSERT INTO document_photos (id, document_id, content_hash, created_at, updated_at) "
                                      "VALUES ('p-1', 'd-1', ?, '2025-01-01T10:00:00.000', '2025-01-01T10:00:00.000')"),
                       {hash});
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_host->port());
        QVERIFY(socket.waitForConnected(10'000));
        const QByteArray authorization = "Authorization: Bearer " + token.toLatin1() + "\r\n";
        socket.write("POST /peer/manifest HTTP/1.1\r\nHost: x\r\n" + authorization + "Content-Length: 2\r\n\r\n{}");
        // Peeking leaves the bytes in the socket, so the condition can be tried again until the
        // whole word has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 && socket.peek(socket.bytesAvailable()).contains("\"manifest\""), 30'000);
        // Clears the first answer, so that what is read later starts with the status line of the
        // upload's answer.
        socket.readAll();
        const QByteArray head = "PUT /peer/blobs/" + hash.toLatin1() + " HTTP/1.1\r\nHost: x\r\n" + authorization +
                                "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n";
        // The head in two pieces, the body's first bytes with its end, the rest in pieces.
        socket.write(head.left(20));
        // Waits until the first piece has left the socket's buffer, or it could go out joined with
        // the next write. The cut at 20 falls inside the path: "PUT /peer/blobs/" has 16
        // characters, so four characters of the hash go ahead of the rest.
        QTRY_COMPARE_WITH_TIMEOUT(socket.bytesToWrite(), qint64(0), 30'000);
        socket.write(head.mid(20) + bytes.left(1000));
        for (qsizetype at = 1000; at < bytes.size(); at += 256 * 1024)
            socket.write(bytes.mid(at, 256 * 1024));
        // An empty line followed by a brace marks the start of the JSON body, so the status line
        // is there by then. A closed connection ends the wait too, and the next check then shows
        // whether an answer came first.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState ||
                                     socket.peek(socket.bytesAvailable()).contains("\r\n\r\n{"),
                                 30'000);
        QVERIFY2(socket.readAll().startsWith("HTTP/1.1 201"), "stored");
        // The row gets a path relative to the data root, not the full path on this machine.
        QCOMPARE(m_device->scalar(QStringLiteral("SELECT original_path FROM document_photos WHERE id = 'p-1'")).toString(),
                 QStringLiteral("sync_blobs/") + hash);
        QCOMPARE(sha256OfFileNow(m_root->filePath(QStringLiteral("sync_blobs/") + hash)), std::optional<QString>(hash));
    }

    // Lists the temporary files of uploads. Their names start with a dot, so entryList() would
    // leave them out without QDir::Hidden.
    QStringList uploadFiles(const QString &folder) const
    {
        return QDir(folder).entryList({QStringLiteral(".upload-*")}, QDir::Files | QDir::Hidden);
    }

    // A full disk fails an upload as any failure to keep a file fails: the answer says
    // "internal error", the log names the system's reason and the temporary file goes.
    void aFileOnAFullDiskFailsWithTheSystemsReason_data()
    {
        QTest::addColumn<qint64>("leaving");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("no room at all") << qint64(0) << qsizetype(1000);
        // Leaves 8192 bytes for an upload of a little over 3 MiB, so writing can begin before the
        // space runs out, unlike in the row above.
        QTest::newRow("room for a part") << qint64(2 * 4096) << qsizetype(3 * 1024 * 1024);
    }

    void aFileOnAFullDiskFailsWithTheSystemsReason()
    {
        QFETCH(qint64, leaving);
        QFETCH(qsizetype, size);
        test::SmallFileSystem disk(256 * 1024);
        // The small file system cannot be had on all machines; the test is then skipped with the
        // reason instead of failing.
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        // Puts the small disk where the host stores files. The link has to be there before the
        // first upload, since the host would otherwise make an ordinary folder of that name.
        QVERIFY(QFile::link(disk.path(), m_root->filePath(QStringLiteral("sync_blobs"))));
        QVERIFY(disk.fill(leaving));
        const QString token = pairedToken();
        QByteArray bytes(size, 'x');
        bytes.append("a photograph");
        // Must be set up before the request. It hides the expected warning and also demands it:
        // QtTest fails the test if no matching message is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No space left on device")));
        const HttpResponse answer = call("PUT", QStringLiteral("/peer/blobs/") + sha256OfBytes(bytes), bytes, token);
        QCOMPARE(answer.status, 500);
        QCOMPARE(errorOf(answer), QStringLiteral("internal error"));
        QCOMPARE(uploadFiles(disk.path()), QStringList());
        QCOMPARE(call("POST", QStringLiteral("/peer/manifest"), {}, token).status, 200);
    }

    // Upload files a killed host left go when a host starts listening; an upload under way
    // ends stored.
    void leftoverUploadsGoWhenTheHostStarts()
    {
        const QString folder = m_root->filePath(QStringLiteral("sync_blobs"));
        const QString token = pairedToken();
        const QByteArray bytes(64 * 1024, 'p');
        const QString hash = sha256OfBytes(bytes);
        // This upload stops after 1000 of its 65536 bytes, so it stays open on the first host
        // while a second one starts.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_host->port());
        QVERIFY(socket.waitForConnected(10'000));
        socket.write("PUT /peer/blobs/" + hash.toLatin1() + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                     token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" +
                     bytes.left(1000));
        QTRY_COMPARE_WITH_TIMEOUT(socket.bytesToWrite(), qint64(0), 30'000);
        // The host makes the folder as it opens the upload's file: from then on the upload
        // is under way.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir(), 30'000);
        // Stands in for the file of a host that was killed during an upload; its name has the
        // prefix that uploadFiles() looks for.
        QFile leftover(QDir(folder).filePath(QStringLiteral(".upload-Ab12Cd")));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("cut off");
        leftover.close();

        PeerHost::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        // A second host on the same repository and data root, while the first keeps running with
        // its upload open. It gets no callback for applied rows because nothing is applied through
        // it.
        PeerHost other(QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor"), {}, [this] { return answerOrg(m_org); },
                       m_device->repository, options);
        other.start();
        QVERIFY(other.isListening());
        // The list is empty although the first host's upload is still under way, so neither the
        // leftover nor a file of that upload shows under the temporary prefix. The upload has to
        // end stored all the same.
        QCOMPARE(uploadFiles(folder), QStringList());

        // Sends the remaining 64536 bytes to the first host, which must complete the file from
        // both parts.
        socket.write(bytes.mid(1000));
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState ||
                                     socket.peek(socket.bytesAvailable()).contains("\r\n\r\n{"),
                                 30'000);
        QVERIFY2(socket.readAll().startsWith("HTTP/1.1 201"), "stored");
        // The stored file is the only one left in the folder, hidden files included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{hash});
    }

    void anUnpairedFloodIsCutAtItsHead()
    {
        // Taken before the connection opens, so that the difference at the end covers the whole
        // flood. Host and client share this process, and the reading covers both.
        const qint64 before = residentKiB();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_host->port());
        QVERIFY(socket.waitForConnected(10'000));
        // Claims a body of 1 GiB on the pairing route, which has to be reachable without a token.
        socket.write("POST /peer/pair HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: 1073741824\r\n\r\n");
        const QByteArray piece(1024 * 1024, 'x');
        qint64 sent = 0;
        // Write until the host cuts the connection; never more than 64 MiB.
        for (int i = 0; i < 64 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(piece);
            sent += piece.size();
            // Waits until the piece has gone out or the connection has ended. Without this the
            // pieces would pile up in the client's own buffer and count as memory of this process.
            QVERIFY(QTest::qWaitFor(
                [&socket] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; },
                30'000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 30'000);
        // The bound of 48 MiB lies below the 64 MiB the loop may send, so a host that kept the
        // whole body in memory would exceed it.
        QVERIFY2(residentKiB() - before < 48 * 1024, qPrintable(QString::number(residentKiB() - before)));
        QCOMPARE(call("GET", QStringLiteral("/peer/info")).status, 200);
    }
};

// Runs the tests under a QCoreApplication, which gives the sockets an event loop and needs no
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(PeerHostTest)
#include "test_peer_host.moc"
