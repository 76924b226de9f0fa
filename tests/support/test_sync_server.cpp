#include "support/test_sync_server.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kelmor::test {

using devserver::ScriptedReply;
using devserver::ServerRequest;
using devserver::ServerResponse;

TestSyncServer::TestSyncServer() : m_ownFolder(std::make_unique<QTemporaryDir>())
{
    install(m_ownFolder->path());
}

TestSyncServer::TestSyncServer(const QString &folder) { install(folder); }

TestSyncServer::~TestSyncServer() = default;

void TestSyncServer::install(const QString &folder)
{
    devserver::ServerOptions options;
    options.dataDirectory = folder;
    options.registrationCode = QString::fromLatin1(kRegistrationCode);
    options.passwordRounds = 500; // a test needs no slow password hashing
    m_server = std::make_unique<devserver::DevSyncServer>(options);
    if (m_server->listenOnLoopback(0) == 0)
        throw std::runtime_error("Test sync server cannot listen on 127.0.0.1");
    m_server->setRequestObserver([this](const ServerRequest &request) {
        if (m_recording)
            m_requests.append({request.method, request.path, request.headers, request.body});
    });
    m_server->setInterceptor([this](const ServerRequest &request) -> std::optional<ScriptedReply> {
        for (qsizetype i = 0; i < m_scripts.size(); ++i) {
            Script &script = m_scripts[i];
            if (script.method != request.method || script.path != request.path)
                continue;
            if (!script.bodyPart.isEmpty() && !request.body.contains(script.bodyPart))
                continue;
            const ScriptedReply reply = script.reply;
            if (script.remaining > 0 && --script.remaining == 0)
                m_scripts.removeAt(i);
            return reply;
        }
        return std::nullopt;
    });
    m_server->setResponseFilter([this](const ServerRequest &request, ServerResponse &response) {
        if (response.status != 200)
            return;
        const bool push = request.path == QLatin1String("/sync/push") && m_omitPushResults != 0;
        const bool pull = request.path == QLatin1String("/sync/pull") && m_endlessHasMore;
        if (!push && !pull)
            return;
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(response.body.toStdString());
        if (push) {
            auto &results = json["results"];
            const int drop = m_omitPushResults < 0 ? int(results.size()) : std::min<int>(m_omitPushResults, int(results.size()));
            results.erase(results.end() - drop, results.end());
        }
        if (pull)
            json["has_more"] = true;
        response.body = QByteArray::fromStdString(json.dump());
    });
}

void TestSyncServer::script(const QByteArray &method, const QString &path, ScriptedReply reply, int times)
{
    m_scripts.append(Script{method, path, std::move(reply), times, QByteArray()});
}

void TestSyncServer::scriptWhenBodyHas(const QByteArray &method, const QString &path, const QByteArray &bodyPart,
                                       ScriptedReply reply, int times)
{
    m_scripts.append(Script{method, path, std::move(reply), times, bodyPart});
}

void TestSyncServer::omitPushResults(int count) { m_omitPushResults = count; }

void TestSyncServer::setEndlessHasMore(bool endless) { m_endlessHasMore = endless; }

QList<RecordedRequest> TestSyncServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

QByteArray TestSyncServer::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QString &token)
{
    ServerRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    if (!token.isEmpty())
        request.headers.insert("authorization", "Bearer " + token.toUtf8());
    const ServerResponse response = m_server->api().handle(request);
    if (response.status < 200 || response.status > 299)
        throw std::runtime_error(QStringLiteral("Test server set-up: %1 %2 answered %3 %4")
                                     .arg(QString::fromLatin1(method), path)
                                     .arg(response.status)
                                     .arg(QString::fromUtf8(response.body))
                                     .toStdString());
    return response.body;
}

QString TestSyncServer::signupAccount(const QString &email)
{
    using Json = nlohmann::ordered_json;
    Json signupBody = {{"email", email.toStdString()}};
    const Json signup = Json::parse(call("POST", QStringLiteral("/auth/signup"),
                                         QByteArray::fromStdString(signupBody.dump()), QString()).toStdString());
    return QString::fromStdString(signup["temp_password"].get<std::string>());
}

QString TestSyncServer::createAccount(const QString &email, const QString &password)
{
    using Json = nlohmann::ordered_json;
    const QString temporary = signupAccount(email);
    Json loginBody = {{"email", email.toStdString()}, {"password", temporary.toStdString()}};
    const Json session = Json::parse(
        call("POST", QStringLiteral("/auth/login"), QByteArray::fromStdString(loginBody.dump()), QString()).toStdString());
    const QString token = QString::fromStdString(session["access_token"].get<std::string>());
    Json passwordBody = {{"new_password", password.toStdString()}};
    call("POST", QStringLiteral("/auth/change-password"), QByteArray::fromStdString(passwordBody.dump()), token);
    return token;
}

QString TestSyncServer::createCompanyAccount(const QString &email, const QString &password,
                                             const QString &companyName, const QString &inn)
{
    using Json = nlohmann::ordered_json;
    const QString token = createAccount(email, password);
    Json companyBody = {{"name", companyName.toStdString()}};
    if (!inn.isEmpty())
        companyBody["inn"] = inn.toStdString();
    const Json company = Json::parse(call("POST", QStringLiteral("/auth/companies"),
                                          QByteArray::fromStdString(companyBody.dump()), token).toStdString());
    Json selectBody = {{"org_id", company["org_id"]}};
    const Json session = Json::parse(call("POST", QStringLiteral("/auth/select-company"),
                                          QByteArray::fromStdString(selectBody.dump()), token).toStdString());
    return QString::fromStdString(session["access_token"].get<std::string>());
}

QString TestSyncServer::createCompanyFor(const QString &token, const QString &companyName)
{
    using Json = nlohmann::ordered_json;
    const Json body = {{"name", companyName.toStdString()}};
    const Json company = Json::parse(
        call("POST", QStringLiteral("/auth/companies"), QByteArray::fromStdString(body.dump()), token).toStdString());
    return QString::fromStdString(company["org_id"].get<std::string>());
}

void TestSyncServer::acceptJoinRequests(const QString &token)
{
    using Json = nlohmann::ordered_json;
    const Json requests =
        Json::parse(call("GET", QStringLiteral("/auth/company/requests"), QByteArray(), token).toStdString());
    for (const Json &request : requests["requests"]) {
        const QString account = QString::fromStdString(request["account_id"].get<std::string>());
        call("POST", QStringLiteral("/auth/company/requests/") + account, QByteArrayLiteral(R"({"approve":true})"),
             token);
    }
}

QString TestSyncServer::createInvite(const QString &token)
{
    const nlohmann::ordered_json invite = nlohmann::ordered_json::parse(
        call("POST", QStringLiteral("/auth/company/invites"), QByteArrayLiteral("{}"), token).toStdString());
    return QString::fromStdString(invite["code"].get<std::string>());
}

} // namespace kelmor::test
