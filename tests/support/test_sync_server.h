#pragma once

#include "dev_sync_server.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace kelmor::test {

// One request as the test server received it.
struct RecordedRequest {
    QByteArray method;
    QString path; // percent-encoded, as sent
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// The development sync server, in-process on 127.0.0.1 with a state folder of its own
// (or a given one), scriptable per call and recording every request.
class TestSyncServer {
public:
    static constexpr auto kRegistrationCode = "test-registration-code";

    // A fresh state folder, removed with the server.
    TestSyncServer();
    // The state in `folder`, which outlives the server.
    explicit TestSyncServer(const QString &folder);
    ~TestSyncServer();

    QString baseUrl() const { return m_server->baseUrl(); }
    devserver::DevSyncServer &server() { return *m_server; }

    // The next `times` requests (-1: all) with this method and path (exact, percent-encoded)
    // get `reply` instead of, or on top of, the real answer.
    void script(const QByteArray &method, const QString &path, devserver::ScriptedReply reply, int times = 1);
    // The same for requests whose body holds `bodyPart`.
    void scriptWhenBodyHas(const QByteArray &method, const QString &path, const QByteArray &bodyPart,
                           devserver::ScriptedReply reply, int times = 1);
    void clearScripts() { m_scripts.clear(); }
    // Push answers lose the last `count` results (-1: all) from now on.
    void omitPushResults(int count);
    // Pull answers say "has_more" true whatever is left.
    void setEndlessHasMore(bool endless);

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

    // Sets up an account that works in a new company of its own, straight through the
    // server (not recorded), and returns its session token.
    QString createCompanyAccount(const QString &email, const QString &password, const QString &companyName,
                                 const QString &inn = QString());
    // An account that signed up and got its temporary password (returned), straight through the server.
    QString signupAccount(const QString &email);
    // An account with its own password and no company yet; returns its session token.
    QString createAccount(const QString &email, const QString &password);
    // An invitation code to the company of the administrator's session `token`.
    QString createInvite(const QString &token);
    // A new company administered by the account of session `token`; returns its id.
    QString createCompanyFor(const QString &token, const QString &companyName);
    // Accepts every request waiting to join the company of the administrator's `token`.
    void acceptJoinRequests(const QString &token);

private:
    struct Script {
        QByteArray method;
        QString path;
        devserver::ScriptedReply reply;
        int remaining;
        QByteArray bodyPart;
    };
    void install(const QString &folder);
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body, const QString &token);

    std::unique_ptr<QTemporaryDir> m_ownFolder;
    std::unique_ptr<devserver::DevSyncServer> m_server;
    QList<Script> m_scripts;
    QList<RecordedRequest> m_requests;
    int m_omitPushResults = 0;
    bool m_endlessHasMore = false;
    bool m_recording = true;
};

} // namespace kelmor::test
