/*
 * Makes the HTTP calls of the sync service and turns the answers into typed results. A public
 * method validates or packs its arguments and hands them, with a call context holding the base
 * URL, token and timeouts, to a coroutine in the unnamed namespace. JSON calls run through
 * postJson, postEmpty or getJson to send and then decodeAnswer, while uploads and downloads of
 * blobs build their request themselves to change its limits and body. An unexpected status
 * surfaces as SyncApiException and an answer that is not a JSON object as SyncFormatError. The
 * coroutines take their arguments by value, because they go on after the caller's statement has
 * ended.
 */
#include "features/sync/data/sync_api_client.h"

#include "core/network/direct_http_call.h"
#include "core/network/http_call.h"
#include "core/network/service_url.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace kelmor {

using Context = SyncApiClient::CallContext;
using namespace syncjson;

namespace {

// One value for the process, made on first use. The constructor copies it, so a changed default
// reaches only clients constructed afterwards.
SyncApiTimeouts &processDefaultTimeouts()
{
    static SyncApiTimeouts timeouts;
    return timeouts;
}

QUrl uri(const Context &context, const QString &path)
{
    // makeRequest calls this before it builds the headers, so for a refused URL the token is not
    // even put into a request.
    if (!isAcceptableServiceUrl(context.baseUrl))
        throw InsecureServiceUrlError(context.baseUrl);
    return QUrl(context.baseUrl + path);
}

QList<QPair<QByteArray, QByteArray>> headers(const Context &context, bool json)
{
    QList<QPair<QByteArray, QByteArray>> result;
    if (json)
        result.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // Without a token the header is left out altogether rather than sent empty.
    if (context.token)
        result.append(qMakePair(QByteArray("Authorization"), "Bearer " + context.token->toUtf8()));
    return result;
}

// One id as one path segment: every character outside the unreserved set is
// percent-encoded, "/" included.
QString segment(const QString &id, const char *what)
{
    // An empty id would yield a different path, such as "/auth/documents//review", so it is
    // refused before a request exists.
    if (id.isEmpty())
        throw std::invalid_argument(std::string("Empty ") + what);
    // The id "a/b" becomes "a%2Fb" and so stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString blobPath(const QString &hash)
{
    // The hash becomes part of the path, so it is checked first. The message quotes at most 80
    // characters, which keeps a wrongly passed long text out of the error.
    if (!isContentHash(hash))
        throw std::invalid_argument("Not a SHA-256 content hash: " + hash.left(80).toStdString());
    return QStringLiteral("/blobs/") + hash;
}

std::string utf8(const QString &text) { return text.toStdString(); }

// How a call reaches the server. The push (a run of bodies of some 25 KB each) and the
// files go over kept connections that send without delay (sendHttpRequestDirect); the
// other calls share the process's network access manager.
enum class SyncConnection { Shared, Own };

HttpRequest makeRequest(const Context &context, QByteArray method, const QString &path, bool json)
{
    HttpRequest request;
    request.url = uri(context, path);
    request.headers = headers(context, json);
    // `method` is read here and moved away further down, so this line has to come before the move.
    // Only PUT gets the upload timeout; a blob download runs under the standard one.
    request.timeout = method == "PUT" ? context.timeouts.upload : context.timeouts.standard;
    // The JSON limit is the default for each request; getBlobCall raises it for files.
    request.maxAnswerBytes = SyncApiClient::kMaxJsonAnswer;
    request.method = std::move(method);
    return request;
}

// Not a coroutine itself: it passes on the task of the chosen sender.
QCoro::Task<HttpResponse> sendOn(SyncConnection connection, HttpRequest request)
{
    return connection == SyncConnection::Own ? sendHttpRequestDirect(std::move(request))
                                             : sendHttpRequest(std::move(request));
}

// The common way for calls whose body is held in memory. It does not look at the status; the
// callers judge it, because 404 is a valid answer for blobExistsCall but a failure for the JSON
// calls.
QCoro::Task<HttpResponse> send(Context context, QByteArray method, QString path, bool json, QByteArray body,
                               SyncConnection connection = SyncConnection::Shared)
{
    HttpRequest request = makeRequest(context, std::move(method), path, json);
    request.body = std::move(body);
    auto sending = sendOn(connection, std::move(request));
    HttpResponse response = co_await std::move(sending);
    co_return response;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

SyncJson decodeAnswer(const HttpResponse &response)
{
    // The status is tested before parsing, since the body of a failed call need not be JSON. It
    // goes into the exception as it came.
    if (!isSuccess(response.status))
        throw SyncApiException(response.status, QString::fromUtf8(response.body));
    // With exceptions switched off, broken JSON comes back as a discarded value, so that it and a
    // valid non-object such as a list end in the same SyncFormatError. Callers can therefore look
    // up members without testing for an object.
    SyncJson json = SyncJson::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw SyncFormatError("Sync answer is not a JSON object");
    return json;
}

QCoro::Task<SyncJson> postJson(Context context, QString path, SyncJson body,
                               SyncConnection connection = SyncConnection::Shared)
{
    auto posting = send(std::move(context), "POST", std::move(path), true, QByteArray::fromStdString(body.dump()),
                        connection);
    const HttpResponse response = co_await posting;
    SyncJson json = decodeAnswer(response);
    co_return json;
}

// For calls whose path says everything: the body is empty although the JSON content type is set.
// The answer must still be a JSON object.
QCoro::Task<SyncJson> postEmpty(Context context, QString path)
{
    auto posting = send(std::move(context), "POST", std::move(path), true, QByteArray());
    const HttpResponse response = co_await posting;
    SyncJson json = decodeAnswer(response);
    co_return json;
}

// `json` only decides whether the Content-Type header is sent, as a GET has no body here. The
// answer is decoded as JSON either way.
QCoro::Task<SyncJson> getJson(Context context, QString path, bool json)
{
    auto getting = send(std::move(context), "GET", std::move(path), json, QByteArray());
    const HttpResponse response = co_await getting;
    SyncJson decoded = decodeAnswer(response);
    co_return decoded;
}

// Checks the status and ignores the answer's body, so a 204 without content counts as success.
// Through postJson the same answer would fail as not being JSON.
QCoro::Task<> revoke(Context context, QString path)
{
    auto posting = send(std::move(context), "POST", std::move(path), true, QByteArrayLiteral("{}"));
    const HttpResponse response = co_await posting;
    if (!isSuccess(response.status))
        throw SyncApiException(response.status, QString::fromUtf8(response.body));
}

// Shared by the calls that answer with a session: login, choosing a company, registering a device
// and both ways of joining.
QCoro::Task<AuthSession> sessionCall(Context context, QString path, SyncJson body)
{
    auto posting = postJson(std::move(context), std::move(path), std::move(body));
    const SyncJson json = co_await posting;
    co_return AuthSession::fromJson(json);
}

QCoro::Task<AccountInfo> accountInfoCall(Context context)
{
    auto getting = getJson(std::move(context), QStringLiteral("/auth/account"), false);
    const SyncJson json = co_await getting;
    co_return AccountInfo::fromJson(json);
}

// Only the new password is sent; the account is identified by the context's token.
QCoro::Task<AccountInfo> changePasswordCall(Context context, QString password)
{
    SyncJson body = SyncJson::object();
    body["new_password"] = utf8(password);
    auto posting = postJson(std::move(context), QStringLiteral("/auth/change-password"), std::move(body));
    const SyncJson json = co_await posting;
    co_return AccountInfo::fromJson(json);
}

QCoro::Task<SignupResponse> signupCall(Context context, QString email)
{
    SyncJson body = SyncJson::object();
    body["email"] = utf8(email);
    auto posting = postJson(std::move(context), QStringLiteral("/auth/signup"), std::move(body));
    const SyncJson json = co_await posting;
    co_return SignupResponse::fromJson(json);
}

// The four texts have the same type, so swapping two of them still compiles; keep the order in
// step with registerOrganization. `code` travels as "bootstrap_token".
QCoro::Task<RegisteredOrganization> registerCall(Context context, QString code, QString email, QString orgName,
                                                 QString password)
{
    SyncJson body = SyncJson::object();
    body["org_name"] = utf8(orgName);
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    body["bootstrap_token"] = utf8(code);
    auto posting = postJson(std::move(context), QStringLiteral("/auth/register"), std::move(body));
    const SyncJson json = co_await posting;
    // Both ids are required, so an answer without one of them is not turned into a half-filled
    // result.
    co_return RegisteredOrganization{requiredText(json, "org_id"), requiredText(json, "user_id")};
}

// Three optional texts of one type come before the name, so the order must match createCompany;
// the compiler would not notice a swap.
QCoro::Task<CreatedCompany> createCompanyCall(Context context, std::optional<QString> email,
                                              std::optional<QString> phone, std::optional<QString> inn, QString name)
{
    SyncJson body = SyncJson::object();
    body["name"] = utf8(name);
    // An empty text is treated like an absent one here and for the two contacts: the member is
    // left out, not sent as "". The name is sent in any case.
    if (inn && !inn->isEmpty())
        body["inn"] = utf8(*inn);
    if (phone && !phone->isEmpty())
        body["contact_phone"] = utf8(*phone);
    if (email && !email->isEmpty())
        body["contact_email"] = utf8(*email);
    auto posting = postJson(std::move(context), QStringLiteral("/auth/companies"), std::move(body));
    const SyncJson json = co_await posting;
    CreatedCompany company;
    company.orgId = requiredText(json, "org_id");
    company.userId = requiredText(json, "user_id");
    company.accountId = optionalText(json, "account_id");
    co_return company;
}

// The profile goes out exactly as the caller built it; no member is added or checked here.
QCoro::Task<CompanySummary> updateProfileCall(Context context, SyncJson profile)
{
    auto posting = postJson(std::move(context), QStringLiteral("/auth/company/profile"), std::move(profile));
    const SyncJson json = co_await posting;
    co_return CompanySummary::fromJson(json);
}

// Sends only the hash that names the image, not its bytes. The result is the hash the server
// reports back, or none.
QCoro::Task<std::optional<QString>> setLogoCall(Context context, QString contentHash)
{
    SyncJson body = SyncJson::object();
    body["content_hash"] = utf8(contentHash);
    auto posting = postJson(std::move(context), QStringLiteral("/auth/company/logo"), std::move(body));
    const SyncJson json = co_await posting;
    co_return optionalText(json, "logo_content_hash");
}

// Nothing in the answer is used, but waiting for it lets a failed status or a malformed answer
// throw.
QCoro::Task<> clearLogoCall(Context context)
{
    auto posting = postEmpty(std::move(context), QStringLiteral("/auth/company/logo/delete"));
    const SyncJson json = co_await posting;
    Q_UNUSED(json);
}

// `path` already contains the encoded document id. The status is required, the notified address
// optional.
QCoro::Task<ApprovalRequest> sendForApprovalCall(Context context, QString path)
{
    auto posting = postEmpty(std::move(context), std::move(path));
    const SyncJson json = co_await posting;
    ApprovalRequest answer;
    answer.status = requiredText(json, "status");
    answer.notifiedEmail = optionalText(json, "notified_email");
    co_return answer;
}

QCoro::Task<QList<PendingReviewDocument>> pendingReviewCall(Context context)
{
    auto getting = getJson(std::move(context), QStringLiteral("/auth/documents/pending-review"), true);
    const SyncJson json = co_await getting;
    QList<PendingReviewDocument> documents;
    const auto list = json.find("documents");
    // A missing or null list means that no documents are waiting; a member of another type is a
    // broken answer and must not pass for an empty list.
    if (list == json.end() || list->is_null())
        co_return documents;
    if (!list->is_array())
        throw SyncFormatError("Sync answer: \"documents\" must be a list");
    for (const SyncJson &item : *list)
        documents.append(PendingReviewDocument::fromJson(item));
    co_return documents;
}

QCoro::Task<QString> decideReviewCall(Context context, QString path, bool approve, std::optional<QString> comment)
{
    SyncJson body = SyncJson::object();
    body["approve"] = approve;
    // "comment" is sent in each case, as null when none was given, whereas createCompanyCall
    // leaves absent members out. An empty comment stays "".
    body["comment"] = comment ? SyncJson(utf8(*comment)) : SyncJson(nullptr);
    auto posting = postJson(std::move(context), std::move(path), std::move(body));
    const SyncJson json = co_await posting;
    co_return requiredText(json, "status");
}

QCoro::Task<PushResponse> pushCall(Context context, QList<PushEvent> events)
{
    SyncJson list = SyncJson::array();
    // The events go out in the order of the list, all in one request; nothing here splits a long
    // list.
    for (const PushEvent &event : events)
        list.push_back(event.toJson());
    SyncJson body = SyncJson::object();
    body["events"] = std::move(list);
    auto posting = postJson(std::move(context), QStringLiteral("/sync/push"), std::move(body), SyncConnection::Own);
    const SyncJson json = co_await posting;
    co_return PushResponse::fromJson(json);
}

// One call is one request with one limit. It does not follow up on further changes, so the caller
// has to call again with a later cursor.
QCoro::Task<PullResponse> pullCall(Context context, qint64 cursor)
{
    SyncJson body = SyncJson::object();
    body["cursor"] = cursor;
    body["limit"] = SyncApiClient::kPullLimit;
    auto posting = postJson(std::move(context), QStringLiteral("/sync/pull"), std::move(body));
    const SyncJson json = co_await posting;
    co_return PullResponse::fromJson(json);
}

QCoro::Task<QStringList> ownedDocumentIdsCall(Context context)
{
    auto getting = getJson(std::move(context), QStringLiteral("/sync/owned-document-ids"), true);
    const SyncJson json = co_await getting;
    co_return optionalTextList(json, "ids");
}

QCoro::Task<bool> blobExistsCall(Context context, QString path)
{
    // HEAD asks for the status without transferring the file.
    auto asking = send(std::move(context), "HEAD", std::move(path), false, QByteArray(), SyncConnection::Own);
    const HttpResponse response = co_await asking;
    if (response.status == 200)
        co_return true;
    // Absence is an ordinary answer here, not an error. Statuses other than 200 and 404 throw, so
    // a refused token or a server fault is not mistaken for a missing blob.
    if (response.status == 404)
        co_return false;
    throw SyncApiException(response.status, QString::fromUtf8(response.body));
}

// Sends `bytes`, or the file's bytes when a file is given.
QCoro::Task<> putBlobCall(Context context, QString path, QByteArray bytes, std::shared_ptr<QIODevice> file)
{
    // Passing false keeps the JSON content type out, so the request carries just the one appended
    // below.
    HttpRequest request = makeRequest(context, "PUT", path, false);
    // Only the bearer token and the octet-stream type: no JSON header on an upload.
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    // One of the two sources is in use: putBlob passes bytes and a null device, putBlobFrom a
    // device and empty bytes. The shared pointer keeps the device alive while the request holds
    // it.
    request.body = std::move(bytes);
    request.bodyDevice = std::move(file);
    auto putting = sendOn(SyncConnection::Own, std::move(request));
    const HttpResponse response = co_await std::move(putting);
    // Narrower than isSuccess: 202 or 204, for example, is not taken as a stored blob.
    if (response.status != 200 && response.status != 201)
        throw SyncApiException(response.status, QString::fromUtf8(response.body));
}

// Answers the bytes, or writes them into `target` when one is given.
QCoro::Task<QByteArray> getBlobCall(Context context, QString path, std::shared_ptr<QIODevice> target)
{
    HttpRequest request = makeRequest(context, "GET", path, false);
    // Replaces the JSON limit set by makeRequest; this has to happen before the request is moved
    // into sendOn.
    request.maxAnswerBytes = SyncApiClient::kMaxFileAnswer;
    request.answerDevice = std::move(target);
    auto getting = sendOn(SyncConnection::Own, std::move(request));
    HttpResponse response = co_await std::move(getting);
    // Only 200 stands for the whole file. A 206 with part of it or a 204 without content throws,
    // although both are success codes.
    if (response.status != 200)
        throw SyncApiException(response.status, QString::fromUtf8(response.body));
    co_return std::move(response.body);
}

// Exists to give getBlobInto a task without a result: it waits for the download, lets its errors
// through and drops the byte array.
QCoro::Task<> getBlobIntoCall(Context context, QString path, std::shared_ptr<QIODevice> target)
{
    auto getting = getBlobCall(std::move(context), std::move(path), std::move(target));
    const QByteArray held = co_await std::move(getting);
    Q_UNUSED(held); // empty: the bytes went to the target
}

} // namespace

bool isContentHash(const QString &text)
{
    // A SHA-256 has 32 bytes, hence 64 hex digits. Upper-case digits are refused. The pattern is
    // compiled once and kept for later calls.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

SyncApiClient::SyncApiClient(QString baseUrl, std::optional<QString> token)
    : m_baseUrl(std::move(baseUrl)), m_token(std::move(token)), m_timeouts(processDefaultTimeouts())
{
    // The paths in this file begin with "/", so a base ending in "/" would give "//sync/pull". One
    // trailing slash is removed, not several.
    if (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

SyncApiTimeouts SyncApiClient::defaultTimeouts() { return processDefaultTimeouts(); }

// Clients that already exist keep the timeouts they copied when they were constructed.
void SyncApiClient::setDefaultTimeouts(SyncApiTimeouts timeouts) { processDefaultTimeouts() = timeouts; }

// Like the other public methods, this is a plain function that returns the coroutine's task. The
// coroutine works on the context it was given and not on the client's members.
QCoro::Task<AuthSession> SyncApiClient::login(QString email, QString password) const
{
    SyncJson body = SyncJson::object();
    body["email"] = utf8(email);
    body["password"] = utf8(password);
    return sessionCall(context(), QStringLiteral("/auth/login"), std::move(body));
}

QCoro::Task<SignupResponse> SyncApiClient::signup(QString email) const { return signupCall(context(), email); }

QCoro::Task<RegisteredOrganization> SyncApiClient::registerOrganization(QString registrationCode, QString email,
                                                                        QString orgName, QString password) const
{
    return registerCall(context(), registrationCode, email, orgName, password);
}

QCoro::Task<> SyncApiClient::logout() const { return revoke(context(), QStringLiteral("/auth/logout")); }

QCoro::Task<> SyncApiClient::logoutAll() const { return revoke(context(), QStringLiteral("/auth/logout-all")); }

QCoro::Task<AccountInfo> SyncApiClient::accountInfo() const { return accountInfoCall(context()); }

QCoro::Task<AccountInfo> SyncApiClient::changePassword(QString password) const
{
    return changePasswordCall(context(), password);
}

QCoro::Task<CreatedCompany> SyncApiClient::createCompany(std::optional<QString> email, std::optional<QString> phone,
                                                         std::optional<QString> inn, QString name) const
{
    return createCompanyCall(context(), email, phone, inn, name);
}

QCoro::Task<AuthSession> SyncApiClient::selectCompany(QString orgId) const
{
    SyncJson body = SyncJson::object();
    body["org_id"] = utf8(orgId);
    return sessionCall(context(), QStringLiteral("/auth/select-company"), std::move(body));
}

// The platform is fixed text, not detected at run time.
QCoro::Task<AuthSession> SyncApiClient::registerDevice(QString name) const
{
    SyncJson body = SyncJson::object();
    body["name"] = utf8(name);
    body["platform"] = "windows";
    return sessionCall(context(), QStringLiteral("/auth/devices"), std::move(body));
}

QCoro::Task<AuthSession> SyncApiClient::joinByInn(QString inn) const
{
    SyncJson body = SyncJson::object();
    body["inn"] = utf8(inn);
    return sessionCall(context(), QStringLiteral("/auth/join/request"), std::move(body));
}

QCoro::Task<AuthSession> SyncApiClient::joinByInvite(QString code) const
{
    SyncJson body = SyncJson::object();
    body["code"] = utf8(code);
    return sessionCall(context(), QStringLiteral("/auth/join/invite"), std::move(body));
}

QCoro::Task<CompanySummary> SyncApiClient::updateCompanyProfile(SyncJson profile) const
{
    return updateProfileCall(context(), std::move(profile));
}

QCoro::Task<std::optional<QString>> SyncApiClient::setCompanyLogo(QString contentHash) const
{
    return setLogoCall(context(), contentHash);
}

QCoro::Task<> SyncApiClient::clearCompanyLogo() const { return clearLogoCall(context()); }

// segment runs before the task is created, so an empty id throws at the call itself and not when
// the task is awaited.
QCoro::Task<ApprovalRequest> SyncApiClient::sendForApproval(QString documentId) const
{
    const QString path =
        QStringLiteral("/auth/documents/") + segment(documentId, "document id") + QStringLiteral("/send-for-approval");
    return sendForApprovalCall(context(), path);
}

QCoro::Task<QList<PendingReviewDocument>> SyncApiClient::pendingReview() const { return pendingReviewCall(context()); }

// Returns the document's status as the server names it after the decision. An empty document id
// throws at once, as in sendForApproval.
QCoro::Task<QString> SyncApiClient::decideReview(QString documentId, bool approve, std::optional<QString> comment) const
{
    const QString path = QStringLiteral("/auth/documents/") + segment(documentId, "document id") + QStringLiteral("/review");
    return decideReviewCall(context(), path, approve, comment);
}

QCoro::Task<PushResponse> SyncApiClient::push(QList<PushEvent> events) const
{
    return pushCall(context(), std::move(events));
}

QCoro::Task<PullResponse> SyncApiClient::pull(qint64 cursor) const { return pullCall(context(), cursor); }

QCoro::Task<QStringList> SyncApiClient::ownedDocumentIds() const { return ownedDocumentIdsCall(context()); }

// blobPath throws at the call for a malformed hash, so no request is sent; the other blob methods
// do the same.
QCoro::Task<bool> SyncApiClient::blobExists(QString hash) const { return blobExistsCall(context(), blobPath(hash)); }

QCoro::Task<> SyncApiClient::putBlob(QString hash, QByteArray bytes) const
{
    return putBlobCall(context(), blobPath(hash), std::move(bytes), nullptr);
}

QCoro::Task<> SyncApiClient::putBlobFrom(QString hash, std::shared_ptr<QIODevice> file) const
{
    // putBlobCall accepts a null device and would then upload the empty byte array under this
    // hash, so the missing file has to be caught here.
    if (!file)
        throw std::invalid_argument("No file to upload");
    return putBlobCall(context(), blobPath(hash), QByteArray(), std::move(file));
}

// The null target makes getBlobCall return the bytes, so the whole file is held in memory.
// getBlobInto is the way to write it to a device.
QCoro::Task<QByteArray> SyncApiClient::getBlob(QString hash) const
{
    return getBlobCall(context(), blobPath(hash), nullptr);
}

QCoro::Task<> SyncApiClient::getBlobInto(QString hash, std::shared_ptr<QIODevice> target) const
{
    // A null target would make getBlobCall return the bytes, which getBlobIntoCall drops: the
    // download would appear to succeed with nothing written.
    if (!target)
        throw std::invalid_argument("No file to download into");
    return getBlobIntoCall(context(), blobPath(hash), std::move(target));
}

} // namespace kelmor
