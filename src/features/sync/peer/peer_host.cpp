/*
 * Serves the exchange's HTTP routes. `handleRequest` copies each request and starts `serve`, which
 * awaits `route`, turns exceptions into 400 or 500 and writes the answer if the socket is still
 * connected. Info and pairing need no token; the other routes pass `isAuthorized`, which looks in
 * the token table that `pair` fills and that finishing, idling, starting and stopping empty. Files
 * sent by a paired client take another way: the TCP server hands them to `receivedFile`, which
 * checks token and hash itself. `start` has to come before pairing, since `pair` issues no token
 * without a server.
 */
#include "features/sync/peer/peer_host.h"

#include "core/common/off_loop.h"
#include "core/diagnostics/detached_task.h"
#include "core/network/http_method_name.h"
#include "core/storage/app_paths.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/peer/peer_manifest_text.h"
#include "features/sync/peer/peer_repository.h"
#include "features/sync/peer/peer_tcp_server.h"

#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <memory>

namespace kelmor {
namespace {

const QByteArray kBearer = QByteArrayLiteral("Bearer ");
const QString kBlobPrefix = QStringLiteral("/peer/blobs/");

// Milliseconds of a clock that setting the system time does not move, so such a change neither
// ends a token nor prolongs it. Only the difference of two readings has a meaning.
qint64 monotonicMs() { return QDeadlineTimer::current().deadline(); }

PeerHost::Answer errorAnswer(int status, const QString &text)
{
    PeerHost::Answer answer;
    answer.status = status;
    answer.json = SyncJson{{"error", text.toStdString()}};
    return answer;
}

PeerHost::Answer jsonAnswer(SyncJson json)
{
    PeerHost::Answer answer;
    answer.json = std::move(json);
    return answer;
}

// The body as a JSON object: empty reads as {}; text that is no UTF-8 or no JSON is a
// format error (400); JSON of another shape is refused as a fault of the request (500).
// The body is read where it lies: a batch of rows is tens of megabytes, and a copy in
// another form would hold it twice more.
SyncJson readJson(const QByteArray &body)
{
    if (body.isEmpty())
        return SyncJson::object();
    if (!body.isValidUtf8())
        throw PeerFormatError(QStringLiteral("body is not valid UTF-8"), QString());
    SyncJson json;
    try {
        json = SyncJson::parse(body.cbegin(), body.cend());
    } catch (const SyncJson::parse_error &) {
        // At most 200 bytes of the body go into the error, however large the batch was.
        throw PeerFormatError(QStringLiteral("body is not valid JSON"), QString::fromUtf8(body.left(200)));
    }
    if (!json.is_object())
        throw std::invalid_argument("body is not a JSON object");
    return json;
}

// A member that holds a list (missing: empty); throws when it is anything else.
SyncJson listMember(SyncJson json, const char *key)
{
    // `json` is this function's own value, so the list can be moved out of it. The routes pass a
    // temporary, and thus a large batch is not copied on its way. A null member reads like a
    // missing one.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return SyncJson::array();
    if (!it->is_array())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a list");
    return std::move(*it);
}

QStringList textList(const SyncJson &list)
{
    QStringList texts;
    // One element of another type refuses the whole list; no shortened list is returned.
    for (const SyncJson &item : list) {
        if (!item.is_string())
            throw std::invalid_argument("list element is not a text");
        texts.append(QString::fromStdString(item.get<std::string>()));
    }
    return texts;
}

void writeAnswer(QHttpServerResponder &responder, const PeerHost::Answer &answer)
{
    const auto status = QHttpServerResponder::StatusCode(answer.status);
    // Checked first, so that an answer to HEAD sends its status alone, whatever its other members
    // hold.
    if (answer.bodyless) {
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        return;
    }
    if (answer.raw) {
        responder.write(*answer.raw, "application/octet-stream", status);
        return;
    }
    responder.write(answer.jsonText ? *answer.jsonText : QByteArray::fromStdString(answer.json.dump()),
                    "application/json; charset=utf-8", status);
}

// Request, responder and route are taken by value because they must live in the coroutine across
// its waits, after `handleRequest` has returned.
QCoro::Task<> serve(PeerHost::Request request, std::shared_ptr<QHttpServerResponder> responder,
                    QPointer<QTcpSocket> socket,
                    std::function<QCoro::Task<PeerHost::Answer>(PeerHost::Request)> route)
{
    PeerHost::Answer answer;
    try {
        auto routing = route(std::move(request));
        answer = co_await routing;
    } catch (const PeerFormatError &error) {
        // Only a format error's own text goes to the client, as it speaks of what the client sent.
        answer = errorAnswer(400, QString::fromUtf8(error.what()));
    } catch (const std::exception &) {
        // The failure's own text may name files of this machine.
        answer = errorAnswer(500, QStringLiteral("internal error"));
    }
    // The socket may have gone while the route waited, for instance when `stop` cut the
    // connections; the QPointer is null once it is deleted. The answer is then dropped, but what
    // the route did, such as applied rows, stands.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    writeAnswer(*responder, answer);
}

} // namespace

PeerHostStartError::PeerHostStartError(const QString &reason)
    : std::runtime_error(QStringLiteral("Cannot open access: %1").arg(reason).toStdString())
{
}

// The code made here only gives `pairingCode` a value before the first start, which replaces it.
PeerHost::PeerHost(QString appVersion, QString deviceName, OnApplied onApplied, OrgIdSource orgIdSource,
                   PeerRepository &repository, Options options)
    : m_appVersion(std::move(appVersion)), m_deviceName(std::move(deviceName)), m_onApplied(std::move(onApplied)),
      m_orgIdSource(std::move(orgIdSource)), m_repository(repository), m_options(std::move(options)),
      m_pairingCode(generatePairingCode())
{
}

PeerHost::~PeerHost() { stop(); }

void PeerHost::start()
{
    // Set only after a successful listen, so a start that failed can be tried again.
    if (m_server)
        return;
    // Code, count and tokens begin anew together. This is what lifts the block that `pair` sets
    // after too many wrong codes.
    m_pairingCode = generatePairingCode();
    m_failedAttempts = 0;
    m_tokens.clear();
    auto *server = new PeerTcpServer(
        [this](const QByteArray &authorization) { return holdsToken(authorization); },
        [this](PeerReceivedFile file) { return receivedFile(std::move(file)); },
        [] { return AppPaths::childOfRoot({QStringLiteral("sync_blobs")}).value_or(QString()); }, this);
    if (!server->listen(m_options.address, m_options.port)) {
        // The text is taken before the server that holds it is deleted. `m_server` is not set yet,
        // so the host still counts as closed.
        const QString reason = server->errorString();
        delete server;
        throw PeerHostStartError(reason);
    }
    // Binding needs a server that already listens; from here on its requests reach
    // `handleRequest`.
    bind(server);
    m_server = server;
    // The port is this host's now, and one host runs per process: an upload file that no
    // upload here holds is one a killed host left.
    if (const std::optional<QString> uploads = AppPaths::childOfRoot({QStringLiteral("sync_blobs")}))
        PeerTcpServer::removeLeftoverUploads(*uploads);
}

void PeerHost::stop()
{
    m_tokens.clear();
    if (!m_server)
        return;
    PeerTcpServer *server = m_server;
    // Cleared before the connections are cut, so that code running from then on, such as a `pair`
    // resuming from its wait, finds access closed.
    m_server = nullptr;
    server->close();
    server->abortConnections();
    // Deleted later from the event loop, since `stop` may be reached from code this server is
    // still running.
    server->deleteLater();
}

bool PeerHost::isListening() const { return m_server && m_server->isListening(); }

// The server's port is the one really bound: with 0 in the options the system picks it, and the
// addresses shown must carry that one. While closed, the configured port is returned.
quint16 PeerHost::port() const { return m_server ? m_server->serverPort() : m_options.port; }

QList<PeerHostAddress> PeerHost::addresses() const
{
    QList<PeerHostAddress> result;
    const int shownPort = port();
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
                continue;
            result.append(PeerHostAddress{address.toString(), shownPort});
        }
    }
    return result;
}

bool PeerHost::holdsToken(const QByteArray &authorization) const
{
    if (!authorization.startsWith(kBearer))
        return false;
    const auto it = m_tokens.constFind(QString::fromLatin1(authorization.mid(kBearer.size())));
    // The limit itself still counts as alive: with the default of 120000 ms a token last used
    // 120000 ms ago holds, one of 120001 ms does not. `dropExpiredTokens` draws the same line.
    // This check does not refresh the token, so asking alone does not prolong it.
    return it != m_tokens.cend() && monotonicMs() - it.value() <= m_options.tokenIdleLimit.count();
}

void PeerHost::dropExpiredTokens()
{
    const qint64 now = monotonicMs();
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        // `erase` returns the next entry, so the iterator moves on by itself only when the entry
        // stays.
        if (now - it.value() > m_options.tokenIdleLimit.count())
            it = m_tokens.erase(it);
        else
            ++it;
    }
}

bool PeerHost::isAuthorized(const QByteArray &authorization)
{
    dropExpiredTokens();
    if (!holdsToken(authorization))
        return false;
    // The limit is on idle time, not on age: a long exchange keeps its token as long as no pause
    // between its requests exceeds the limit. The key is known to exist here, so the subscript
    // adds none.
    m_tokens[QString::fromLatin1(authorization.mid(kBearer.size()))] = monotonicMs();
    return true;
}

bool PeerHost::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request incoming;
    // Copied out because the request is only valid during this call, while `serve` may go on
    // waiting long after it.
    incoming.method = httpMethodName(request.method());
    incoming.path = request.url().path();
    for (const auto &[name, value] : request.headers()) {
        if (name.toLower() == "authorization")
            incoming.authorization = value;
    }
    incoming.body = request.body();
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    runDetached(serve(std::move(incoming), responder, QPointer<QTcpSocket>(socket),
                      [this](Request r) { return route(std::move(r)); }));
    // True tells the base class that the request is taken, also for unknown paths: `route` answers
    // those with 404 itself.
    return true;
}

void PeerHost::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    writeAnswer(responder, errorAnswer(404, QStringLiteral("unknown route")));
}

QCoro::Task<PeerHost::Answer> PeerHost::route(Request request)
{
    const QByteArray &method = request.method;
    const QString &path = request.path;
    // Open without a token, because the client compares protocol and company before it sends a
    // code.
    if (method == "GET" && path == QLatin1String("/peer/info")) {
        auto asking = m_orgIdSource();
        const std::optional<QString> org = co_await asking;
        PeerInfo info;
        info.protocol = kPeerProtocolVersion;
        info.deviceName = m_deviceName;
        info.orgId = org;
        info.appVersion = m_appVersion;
        co_return jsonAnswer(info.toJson());
    }
    if (method == "POST" && path == QLatin1String("/peer/pair")) {
        auto pairing = pair(std::move(request));
        Answer answer = co_await pairing;
        co_return answer;
    }
    // Everything below needs a live token, and passing here renews its idle time. An unpaired
    // client therefore gets 401 even for a route that does not exist.
    if (!isAuthorized(request.authorization))
        co_return errorAnswer(401, QStringLiteral("not paired"));

    if (method == "POST" && path == QLatin1String("/peer/blobs-missing")) {
        const QStringList hashes = textList(listMember(readJson(request.body), "hashes"));
        auto asking = m_repository.blobsNotHere(hashes);
        const QStringList missing = co_await asking;
        SyncJson list = SyncJson::array();
        for (const QString &hash : missing)
            list.push_back(hash.toStdString());
        co_return jsonAnswer(SyncJson{{"missing", list}});
    }
    if (path.startsWith(kBlobPrefix)) {
        const QString hash = path.mid(kBlobPrefix.size());
        // The hash is cut out before this line because `path` refers into the request that is
        // moved away here. The method is not checked yet; `blob` answers unfit ones with 405.
        auto serving = blob(std::move(request), hash);
        Answer answer = co_await serving;
        co_return answer;
    }
    // The two large answers are written off the event loop, which serves the other
    // requests of the pull meanwhile: the manifest on the thread pool, the rows by the
    // database as it reads them.
    if (method == "POST" && path == QLatin1String("/peer/manifest")) {
        auto reading = m_repository.manifest();
        PeerManifest manifest = co_await reading;
        // The manifest is moved into the work, so the pool thread has it to itself and shares
        // nothing with the event loop.
        auto writing = runOffLoop(&manifestAnswerText, std::move(manifest));
        Answer answer;
        answer.jsonText = co_await writing;
        co_return answer;
    }
    if (method == "POST" && path == QLatin1String("/peer/rows")) {
        QList<PeerKey> keys;
        for (const QString &text : textList(listMember(readJson(request.body), "keys")))
            keys.append(PeerKey::parse(text));
        auto reading = m_repository.rowsAnswer(keys);
        Answer answer;
        answer.jsonText = co_await reading;
        co_return answer;
    }
    if (method == "POST" && path == QLatin1String("/peer/apply")) {
        QList<PeerRow> rows;
        // The list belongs to this loop, so each row's JSON is moved out of it instead of being
        // copied.
        for (SyncJson &item : listMember(readJson(request.body), "rows"))
            rows.append(PeerRow::fromJson(std::move(item)));
        auto applying = m_repository.applyRows(std::move(rows));
        const int applied = co_await applying;
        // A batch that applied no row is not reported, so it causes no change of state or revision
        // in the controller.
        if (applied > 0 && m_onApplied)
            m_onApplied(applied);
        co_return jsonAnswer(SyncJson{{"applied", applied}});
    }
    if (method == "POST" && path == QLatin1String("/peer/finish")) {
        auto keeping = m_repository.linkHeldBlobs();
        co_await keeping;
        auto linking = m_repository.linkDocumentPdfs();
        const int linked = co_await linking;
        // The exchange is over: its token ends here.
        m_tokens.remove(QString::fromLatin1(request.authorization.mid(kBearer.size())));
        co_return jsonAnswer(SyncJson{{"linked_pdfs", linked}});
    }
    co_return errorAnswer(404, QStringLiteral("unknown route"));
}

QCoro::Task<PeerHost::Answer> PeerHost::pair(Request request)
{
    // After five counted wrong codes even the right one is refused, until a new start sets the
    // count to 0. The check comes before the body is read.
    if (m_failedAttempts >= kMaxFailedPairings)
        co_return errorAnswer(403, QStringLiteral("too many attempts, restart local sync on the host"));
    const SyncJson body = readJson(request.body);
    const auto code = body.find("code");
    // A missing code or one that is not a text counts as wrong, like a mistyped one.
    const bool right = code != body.end() && code->is_string() &&
                       QString::fromStdString(code->get<std::string>()) == m_pairingCode;
    // A wrong code is counted before the company is asked for, so that guesses sent
    // together cannot all pass the limit while the first ones wait.
    if (!right)
        ++m_failedAttempts;
    auto asking = m_orgIdSource();
    const std::optional<QString> org = co_await asking;
    if (!org) {
        if (!right)
            --m_failedAttempts;
        co_return errorAnswer(403, QStringLiteral("host has no company"));
    }
    if (!right)
        co_return errorAnswer(403, QStringLiteral("wrong code"));
    // Access closed while the company was asked for: no token outlives it.
    if (!m_server)
        co_return errorAnswer(401, QStringLiteral("not paired"));
    // The code is not used up by pairing: it stays good until the next start, and several tokens
    // can be alive side by side.
    const QString token = generatePeerToken();
    m_tokens.insert(token, monotonicMs());
    co_return jsonAnswer(SyncJson{{"token", token.toStdString()},
                                  {"protocol", kPeerProtocolVersion},
                                  {"device_name", m_deviceName.toStdString()},
                                  {"org_id", org->toStdString()}});
}

QCoro::Task<PeerHost::Answer> PeerHost::blob(Request request, QString hash)
{
    // The hash comes from the URL, so its form is checked before it reaches the repository.
    if (!isContentHash(hash))
        co_return errorAnswer(400, QStringLiteral("bad hash"));
    if (request.method == "HEAD" || request.method == "GET") {
        auto reading = m_repository.blobBytes(hash);
        const std::optional<QByteArray> bytes = co_await reading;
        Answer answer;
        if (request.method == "HEAD") {
            // The bytes are read for HEAD as well, but only whether they exist goes into the
            // answer.
            answer.status = bytes ? 200 : 404;
            answer.bodyless = true;
            co_return answer;
        }
        if (!bytes)
            co_return errorAnswer(404, QStringLiteral("no such blob"));
        answer.raw = *bytes;
        co_return answer;
    }
    // A paired client's PUT is received by the listener (receivedFile); an unpaired one
    // never gets this far.
    co_return errorAnswer(405, QString::fromLatin1(request.method));
}

QCoro::Task<PeerRawAnswer> PeerHost::receivedFile(PeerReceivedFile file)
{
    // The TCP server takes a status and finished bytes, not an Answer; only the `json` member is
    // carried over, which the answers below use.
    const auto raw = [](const Answer &answer) {
        return PeerRawAnswer{answer.status, QByteArray::fromStdString(answer.json.dump())};
    };
    // The token may have ended while the file arrived.
    if (!isAuthorized(file.authorization))
        co_return raw(errorAnswer(401, QStringLiteral("not paired")));
    const QString hash = file.path.mid(kBlobPrefix.size());
    if (!isContentHash(hash))
        co_return raw(errorAnswer(400, QStringLiteral("bad hash")));
    // `sha256` was computed from the bytes that arrived. Comparing it with the path keeps content
    // from being stored under a hash that is not its own.
    if (file.sha256 != hash)
        co_return raw(errorAnswer(400, QStringLiteral("hash mismatch")));
    auto storing = m_repository.storeReceivedBlob(hash, file.file);
    co_await storing;
    Answer answer;
    // Set after the storing was awaited, so 201 tells the client that the blob is kept; a failure
    // there leaves by exception instead.
    answer.status = 201;
    answer.json = SyncJson{{"stored", hash.toStdString()}};
    co_return raw(answer);
}

} // namespace kelmor
