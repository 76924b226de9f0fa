#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <QCoro/QCoroTask>

#include <functional>

namespace kelmor {

// A file a paired client sent (PUT under "/peer/blobs/"), received whole into a temporary
// file of the upload folder and hashed as it arrived.
struct PeerReceivedFile {
    QString path; // the request's path
    QByteArray authorization;
    QString file; // the temporary file; removed after the handler unless it took it away
    QString sha256;
};

// An answer the listener writes itself: a status and a JSON body.
struct PeerRawAnswer {
    int status = 200;
    QByteArray json;
};

// The listener of the exchange host. It watches each connection's bytes before the HTTP
// server collects them, so that a request whose body is larger than its route takes is
// cut at its head instead of being read into memory whole: an unpaired sender may send a
// few kilobytes, a paired one what the client sends on that route (a batch of rows at
// most). Chunked bodies and oversized heads are cut too. A paired file upload never
// reaches the HTTP server: the listener takes the connection over, writes the body to a
// temporary file as it arrives, hands it to the file handler, answers and closes.
class PeerTcpServer : public QTcpServer {
    Q_OBJECT
public:
    // Answers whether an "Authorization" header value belongs to a paired client.
    using Authorizer = std::function<bool(const QByteArray &authorization)>;
    using FileHandler = std::function<QCoro::Task<PeerRawAnswer>(PeerReceivedFile file)>;
    // Where received files are written first (the folder they end in, for one rename).
    using UploadFolder = std::function<QString()>;

    PeerTcpServer(Authorizer authorizer, FileHandler fileHandler, UploadFolder uploadFolder,
                  QObject *parent = nullptr);

    static constexpr qint64 kMaxHeadBytes = 16 * 1024;
    // Unpaired requests, and paired ones whose body is an empty object.
    static constexpr qint64 kMaxUnpairedBody = 64 * 1024;
    // "/peer/rows": one batch of keys (100 of them, a few kilobytes).
    static constexpr qint64 kMaxKeysBody = 1024 * 1024;
    // "/peer/blobs-missing": the hashes of every file of a device, 67 bytes each.
    static constexpr qint64 kMaxHashesBody = 32LL * 1024 * 1024;
    // "/peer/apply": one batch of 100 rows, each allowed some 600 KiB of text.
    static constexpr qint64 kMaxRowsBody = 64LL * 1024 * 1024;
    // A file: as large as the client takes one in answer.
    static constexpr qint64 kMaxFileBody = 1024LL * 1024 * 1024;

    // The largest body a request of that method and path may carry.
    static qint64 bodyLimit(const QByteArray &method, const QByteArray &path, bool paired);

    // Removes the upload files in `folder` that no upload of this process holds: those a
    // host killed during an upload left. Only for the one host that listens on the folder's
    // data root. Answers how many went.
    static int removeLeftoverUploads(const QString &folder);

    // Cuts every open connection.
    void abortConnections();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Authorizer m_authorizer;
    FileHandler m_fileHandler;
    UploadFolder m_uploadFolder;
};

} // namespace kelmor
