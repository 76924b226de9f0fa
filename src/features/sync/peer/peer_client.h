#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kelmor {

class DirectConnections;

// The host refused a call: any status outside what the call accepts.
class PeerException : public std::runtime_error {
public:
    PeerException(int statusCode, QByteArray body);
    int statusCode() const { return m_statusCode; }
    const QByteArray &body() const { return m_body; }

private:
    int m_statusCode;
    QByteArray m_body;
};

// The calls of one exchange with a host, one after another, with the token of its
// pairing, over connections of its own. Serves one run: the token is never kept for the
// next, and `close` ends its connections when the run ends.
class PeerClient {
public:
    // `baseUrl` as the user's address became ("http://192.168.1.20:47615").
    explicit PeerClient(QString baseUrl);
    // Closes the connections.
    ~PeerClient();

    QCoro::Task<PeerInfo> info();
    QCoro::Task<QString> pair(QString code);
    QCoro::Task<PeerManifest> manifest();
    // The rows of those keys that the host has. The answer is read on the thread pool:
    // reading a batch takes milliseconds, which neither the event loop nor the answers
    // that arrive meanwhile wait for.
    QCoro::Task<QList<PeerRow>> rows(QList<PeerKey> keys);
    QCoro::Task<int> apply(QList<PeerRow> rows);
    // The given hashes the host has no file for; no call for none.
    QCoro::Task<QStringList> blobsMissingThere(QStringList hashes);
    QCoro::Task<QByteArray> getBlob(QString hash);
    QCoro::Task<> putBlob(QString hash, QByteArray bytes);
    QCoro::Task<int> finish();
    // Has `count` connections to the host made ahead of requests that will run side by
    // side, while the run still waits for something else.
    void openConnections(int count) const;
    // Cuts the connections to the host; a call still under way ends with its answer and
    // its connection is then cut too.
    void close();

    const QString &baseUrl() const { return m_baseUrl; }

    // Test seam: the limits of the JSON calls and of the file calls (30 s and 120 s).
    static void setTimeouts(std::chrono::milliseconds calls, std::chrono::milliseconds files);

    // The largest answer taken: a JSON answer, a file.
    static constexpr qint64 kMaxJsonAnswer = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxFileAnswer = 1024LL * 1024 * 1024;

private:
    QCoro::Task<SyncJson> post(QString path, SyncJson body);

    QString m_baseUrl;
    std::optional<QString> m_token;
    std::shared_ptr<DirectConnections> m_connections;
};

} // namespace kelmor
