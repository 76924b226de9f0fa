/*
 * Carries out the calls of an exchange with a peer host over HTTP. A call builds its request with
 * makeRequest, sends it over the client's shared connections, checks the status and then reads the
 * body. pair() stores the token that later requests carry, so it has to finish before calls that
 * need one. A refused status surfaces as PeerException, an answer of the wrong shape as
 * PeerFormatError. Large answers, the manifest and rows, are read through runOffLoop; the others
 * are decoded in the coroutine itself.
 */
#include "features/sync/peer/peer_client.h"

#include "core/common/off_loop.h"
#include "core/network/direct_http_call.h"
#include "features/sync/peer/peer_manifest_text.h"

#include <QUrl>

namespace kelmor {
namespace {

// Shared by all clients of the process and read when a request is built, so setTimeouts affects
// only requests made after it.
std::chrono::milliseconds g_callTimeout{30'000};
std::chrono::milliseconds g_fileTimeout{120'000};

// A 2xx answer as a JSON object; anything else is the host's refusal.
template <typename Json>
Json decodePeerAnswerAs(const HttpResponse &response)
{
    // The status is tested before parsing, so a refusal whose body is not JSON still arrives as
    // PeerException with its status and body.
    if (response.status < 200 || response.status > 299)
        throw PeerException(response.status, response.body);
    Json json;
    try {
        json = Json::parse(response.body.constData(), response.body.constData() + response.body.size());
    } catch (const typename Json::parse_error &) {
        // At most the first 200 bytes of the body go into the error, however large the answer was.
        throw PeerFormatError(QStringLiteral("answer is not valid JSON"), QString::fromUtf8(response.body.left(200)));
    }
    if (!json.is_object())
        throw PeerFormatError(QStringLiteral("answer is not a JSON object"), QString::fromUtf8(response.body.left(200)));
    return json;
}

SyncJson decodePeerAnswer(const HttpResponse &response) { return decodePeerAnswerAs<SyncJson>(response); }

// The result refers into the given JSON, which must outlive it. Constness follows the argument: a
// const answer gives a const member, a mutable one can be moved from. Null counts as present, so
// callers check the type themselves.
template <typename Json>
Json &member(Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end())
        throw PeerFormatError(QStringLiteral("answer without \"%1\"").arg(QLatin1String(key)), QString());
    return *it;
}

PeerManifest manifestOfAnswer(const HttpResponse &response)
{
    // Repeats the status check because the raw body goes to manifestOfAnswerText without passing
    // through decodePeerAnswer.
    if (response.status < 200 || response.status > 299)
        throw PeerException(response.status, response.body);
    return manifestOfAnswerText(response.body);
}

QList<PeerRow> rowsOfAnswer(const HttpResponse &response)
{
    // Kept mutable so that each row can be moved out of the parsed answer instead of copied.
    SyncJson parsed = decodePeerAnswer(response);
    SyncJson &list = member(parsed, "rows");
    if (!list.is_array())
        throw PeerFormatError(QStringLiteral("rows is not a list"), QString());
    QList<PeerRow> rows;
    rows.reserve(qsizetype(list.size()));
    for (SyncJson &item : list)
        rows.append(PeerRow::fromJson(std::move(item)));
    return rows;
}

} // namespace

// The base class is initialised before the members, so the message is built from the body before
// the body is moved away.
PeerException::PeerException(int statusCode, QByteArray body)
    : std::runtime_error(
          QStringLiteral("PeerException(%1): %2").arg(statusCode).arg(QString::fromUtf8(body)).toStdString()),
      m_statusCode(statusCode), m_body(std::move(body))
{
}

PeerClient::PeerClient(QString baseUrl)
    : m_baseUrl(std::move(baseUrl)), m_connections(std::make_shared<DirectConnections>())
{
    // The paths start with a slash; a base address that kept its own would produce "//peer/info".
    if (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

PeerClient::~PeerClient() { close(); }

void PeerClient::close() { m_connections->close(); }

void PeerClient::setTimeouts(std::chrono::milliseconds calls, std::chrono::milliseconds files)
{
    g_callTimeout = calls;
    g_fileTimeout = files;
}

namespace {

// Sets the defaults for a JSON call: the short timeout and the smaller answer limit. The file
// calls override what they need afterwards.
HttpRequest makeRequest(const QString &baseUrl, const std::optional<QString> &token, QByteArray method,
                        const QString &path, const char *contentType = nullptr)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = QUrl(baseUrl + path);
    if (contentType)
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(contentType)));
    // Until pair() has stored a token, requests go out without an Authorization header.
    if (token)
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toLatin1()));
    request.timeout = g_callTimeout;
    request.maxAnswerBytes = PeerClient::kMaxJsonAnswer;
    return request;
}

HttpRequest postRequest(const QString &baseUrl, const std::optional<QString> &token, const QString &path,
                        const SyncJson &body)
{
    HttpRequest request = makeRequest(baseUrl, token, "POST", path, "application/json");
    request.body = QByteArray::fromStdString(body.dump());
    return request;
}

} // namespace

QCoro::Task<SyncJson> PeerClient::post(QString path, SyncJson body)
{
    auto sending = sendHttpRequestDirect(postRequest(m_baseUrl, m_token, path, body), m_connections);
    const HttpResponse response = co_await sending;
    SyncJson json = decodePeerAnswer(response);
    co_return json;
}

QCoro::Task<PeerInfo> PeerClient::info()
{
    auto sending = sendHttpRequestDirect(makeRequest(m_baseUrl, m_token, "GET", QStringLiteral("/peer/info")), m_connections);
    const HttpResponse response = co_await sending;
    const PeerInfo info = PeerInfo::fromJson(decodePeerAnswer(response));
    co_return info;
}

QCoro::Task<QString> PeerClient::pair(QString code)
{
    // A braced pair whose first element is a text becomes an object, here {"code": ...}, not an
    // array. The other bodies written this way rely on the same rule.
    auto posting = post(QStringLiteral("/peer/pair"), SyncJson{{"code", code.toStdString()}});
    const SyncJson answer = co_await posting;
    const SyncJson &token = member(answer, "token");
    if (!token.is_string())
        throw PeerFormatError(QStringLiteral("token is not a text"), QString());
    const QString value = QString::fromStdString(token.get<std::string>());
    // Stored only once the answer has proved to hold a text, so a failed pairing leaves the
    // earlier state of the token untouched.
    m_token = value;
    co_return value;
}

void PeerClient::openConnections(int count) const
{
    m_connections->open(QUrl(m_baseUrl), count);
}

QCoro::Task<PeerManifest> PeerClient::manifest()
{
    auto sending = sendHttpRequestDirect(postRequest(m_baseUrl, m_token, QStringLiteral("/peer/manifest"), SyncJson::object()), m_connections);
    // Not const, so that the body can be moved to the reading task rather than copied; it must not
    // be used after that.
    HttpResponse response = co_await sending;
    // Read on the thread pool while this device reads its own manifest.
    auto reading = runOffLoop(&manifestOfAnswer, std::move(response));
    PeerManifest manifest = co_await reading;
    co_return manifest;
}

QCoro::Task<QList<PeerRow>> PeerClient::rows(QList<PeerKey> keys)
{
    SyncJson texts = SyncJson::array();
    for (const PeerKey &key : keys)
        texts.push_back(key.text().toStdString());
    auto sending =
        sendHttpRequestDirect(postRequest(m_baseUrl, m_token, QStringLiteral("/peer/rows"), SyncJson{{"keys", texts}}),
                              m_connections);
    HttpResponse response = co_await sending;
    auto reading = runOffLoop(&rowsOfAnswer, std::move(response));
    QList<PeerRow> rows = co_await reading;
    co_return rows;
}

QCoro::Task<int> PeerClient::apply(QList<PeerRow> rows)
{
    SyncJson list = SyncJson::array();
    // The rows are the coroutine's own copy of the list, so they can be emptied into the JSON.
    for (PeerRow &row : rows)
        list.push_back(std::move(row).toJson());
    auto posting = post(QStringLiteral("/peer/apply"), SyncJson{{"rows", list}});
    const SyncJson answer = co_await posting;
    const SyncJson &applied = member(answer, "applied");
    if (!applied.is_number())
        throw PeerFormatError(QStringLiteral("applied is not a number"), QString());
    // Going through double accepts both notations: 3 and 3.0 each give 3.
    co_return int(applied.get<double>());
}

QCoro::Task<QStringList> PeerClient::blobsMissingThere(QStringList hashes)
{
    if (hashes.isEmpty())
        co_return QStringList();
    SyncJson list = SyncJson::array();
    for (const QString &hash : hashes)
        list.push_back(hash.toStdString());
    auto posting = post(QStringLiteral("/peer/blobs-missing"), SyncJson{{"hashes", list}});
    const SyncJson answer = co_await posting;
    const SyncJson &missing = member(answer, "missing");
    if (!missing.is_array())
        throw PeerFormatError(QStringLiteral("missing is not a list"), QString());
    QStringList result;
    // One item that is not a text rejects the whole answer, so a partial list is never returned as
    // if it were complete.
    for (const SyncJson &item : missing) {
        if (!item.is_string())
            throw PeerFormatError(QStringLiteral("missing holds no text"), QString());
        result.append(QString::fromStdString(item.get<std::string>()));
    }
    co_return result;
}

QCoro::Task<QByteArray> PeerClient::getBlob(QString hash)
{
    HttpRequest request = makeRequest(m_baseUrl, m_token, "GET", QStringLiteral("/peer/blobs/") + hash);
    // Replaces the JSON defaults: a file may take longer and be up to 1 GiB, against 256 MiB for a
    // JSON answer.
    request.timeout = g_fileTimeout;
    request.maxAnswerBytes = kMaxFileAnswer;
    auto sending = sendHttpRequestDirect(std::move(request), m_connections);
    const HttpResponse response = co_await sending;
    // Only 200 is accepted, not the whole 2xx range, because the body itself is returned as the
    // file.
    if (response.status != 200)
        throw PeerException(response.status, response.body);
    co_return response.body;
}

QCoro::Task<> PeerClient::putBlob(QString hash, QByteArray bytes)
{
    HttpRequest request =
        makeRequest(m_baseUrl, m_token, "PUT", QStringLiteral("/peer/blobs/") + hash, "application/octet-stream");
    // Only the timeout is raised: the large part here is the request, so the answer keeps the JSON
    // limit.
    request.timeout = g_fileTimeout;
    request.body = std::move(bytes);
    auto sending = sendHttpRequestDirect(std::move(request), m_connections);
    const HttpResponse response = co_await sending;
    // Both 200 and 201 count as stored; the body of the answer is not read.
    if (response.status != 200 && response.status != 201)
        throw PeerException(response.status, response.body);
}

QCoro::Task<int> PeerClient::finish()
{
    auto posting = post(QStringLiteral("/peer/finish"), SyncJson::object());
    const SyncJson answer = co_await posting;
    // The count is optional: absent or not a number gives 0, whereas apply() throws when its count
    // is missing. A refused status still throws, from post().
    const auto linked = answer.find("linked_pdfs");
    co_return linked != answer.end() && linked->is_number() ? int(linked->get<double>()) : 0;
}

} // namespace kelmor
