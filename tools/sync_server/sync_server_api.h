#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kelmor {
class SqlConnection;
}

namespace kelmor::devserver {

// One request as the development server sees it. `path` is still percent-encoded.
struct ServerRequest {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct ServerResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

struct ServerOptions {
    // Folder of the state: "sync_server.sqlite" and "blobs/".
    QString dataDirectory;
    // The code that organisation registration ("/auth/register") must present; empty
    // refuses every registration.
    QString registrationCode;
    // PBKDF2 rounds for stored passwords.
    int passwordRounds = 20'000;
    // Receives the server's notes for its operator (temporary passwords, invitations).
    std::function<void(const QString &)> notice;
};

// The server side of the sync API: accounts, companies and memberships, devices, the
// row store with its change feed, blobs by SHA-256 and the approval queue. Its state
// lives in a SQLite file, so a new object on the same folder continues where the last
// one stopped. Synchronous; one object per folder.
class SyncServerApi {
public:
    explicit SyncServerApi(ServerOptions options);
    ~SyncServerApi();

    ServerResponse handle(const ServerRequest &request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kelmor::devserver
