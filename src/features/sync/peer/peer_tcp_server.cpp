#include "features/sync/peer/peer_tcp_server.h"

#include "core/diagnostics/detached_task.h"
#include "core/network/low_delay_tcp_server.h"
#include "core/storage/whole_write_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>
#include <optional>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcPeerHost, "kelmor.peer")

const QByteArray kFilePrefix = QByteArrayLiteral("/peer/blobs/");
const QString kUploadPrefix = QStringLiteral(".upload-");
// The most read from the socket in one piece of an upload.
constexpr qint64 kUploadPiece = 1024 * 1024;

// What the guard reads of a request's head.
struct RequestHead {
    QByteArray method;
    QByteArray path;
    QByteArray authorization;
    qint64 length = 0;
};

// None when the head must be cut (a chunked body, a length that is no number).
std::optional<RequestHead> readHead(const QByteArray &text)
{
    RequestHead head;
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> requestLine = lines.constFirst().trimmed().split(' ');
    if (requestLine.size() >= 2) {
        head.method = requestLine.at(0);
        // Decoded as the HTTP server decodes it for its routes.
        head.path = QUrl::fromEncoded(requestLine.at(1)).path().toUtf8();
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            head.length = value.toLongLong(&ok);
            if (!ok || head.length < 0)
                return std::nullopt;
        } else if (name == "transfer-encoding") {
            return std::nullopt;
        } else if (name == "authorization") {
            head.authorization = value;
        }
    }
    return head;
}

// Follows the requests of one connection through the bytes that arrive, heads and
// bodies in turn, and says when one breaks the limits or is a file upload.
class RequestSizeGuard {
public:
    enum class Verdict { Go, Cut, Upload };

    explicit RequestSizeGuard(PeerTcpServer::Authorizer authorizer) : m_authorizer(std::move(authorizer)) {}

    Verdict take(QByteArray bytes)
    {
        while (!bytes.isEmpty()) {
            if (m_bodyLeft > 0) {
                const qint64 used = qMin<qint64>(m_bodyLeft, bytes.size());
                m_bodyLeft -= used;
                bytes.remove(0, used);
                continue;
            }
            m_head.append(bytes);
            bytes.clear();
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0)
                return m_head.size() <= PeerTcpServer::kMaxHeadBytes ? Verdict::Go : Verdict::Cut;
            if (end > PeerTcpServer::kMaxHeadBytes)
                return Verdict::Cut;
            const std::optional<RequestHead> head = readHead(m_head.left(end));
            bytes = m_head.mid(end + 4);
            m_head.clear();
            if (!head)
                return Verdict::Cut;
            const bool paired =
                !head->authorization.isEmpty() && m_authorizer && m_authorizer(head->authorization);
            if (head->length > PeerTcpServer::bodyLimit(head->method, head->path, paired))
                return Verdict::Cut;
            if (paired && head->method == "PUT" && head->path.startsWith(kFilePrefix)) {
                m_upload = *head;
                m_uploadStart = std::move(bytes);
                return Verdict::Upload;
            }
            m_bodyLeft = head->length;
        }
        return Verdict::Go;
    }

    const RequestHead &upload() const { return m_upload; }
    QByteArray takeUploadStart() { return std::exchange(m_uploadStart, {}); }

private:
    PeerTcpServer::Authorizer m_authorizer;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    RequestHead m_upload;
    QByteArray m_uploadStart;
};

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    default:
        return status < 500 ? QByteArray("Client Error") : QByteArray("Internal Server Error");
    }
}

void writeRawAnswer(QTcpSocket *socket, const PeerRawAnswer &answer)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) +
                      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(answer.json.size()) + "\r\nConnection: close\r\n\r\n";
    text.append(answer.json);
    socket->write(text);
    socket->disconnectFromHost();
}

// An upload's temporary file: a full disk fails its write with the system's reason.
using UploadFile = WholeWrites<QTemporaryFile>;

// The answer to an upload that failed here. The reason may name files of this machine:
// it is logged, and the answer says only "internal error".
PeerRawAnswer failedUpload(const QString &reason)
{
    qCWarning(lcPeerHost) << "A received file could not be kept:" << reason;
    return PeerRawAnswer{500, QByteArrayLiteral("{\"error\":\"internal error\"}")};
}

// The absolute names of the upload files this process holds (event loop only), which
// removing the leftovers of a killed host spares.
QSet<QString> &heldUploads()
{
    static QSet<QString> held;
    return held;
}

// An upload's temporary file and, once it has one, its name among the held uploads. The
// system may keep the file unnamed until its name is asked for, so it is asked only once
// the file is whole.
struct HeldUpload {
    std::shared_ptr<UploadFile> file;
    std::shared_ptr<QString> name = std::make_shared<QString>();

    QString nameFile() const
    {
        *name = QFileInfo(file->fileName()).absoluteFilePath();
        heldUploads().insert(*name);
        return *name;
    }
};

HeldUpload openUploadFile(const QString &folder, QString &error)
{
    QDir().mkpath(folder);
    auto file = std::make_unique<UploadFile>(QDir(folder).filePath(kUploadPrefix + QStringLiteral("XXXXXX")));
    if (!file->open()) {
        error = file->errorString();
        return {};
    }
    HeldUpload held;
    held.file = std::shared_ptr<UploadFile>(file.release(), [name = held.name](UploadFile *done) {
        heldUploads().remove(*name);
        delete done;
    });
    return held;
}

// Hands a received file to the handler and answers. `held` keeps the temporary file
// until the handler has ended (it removes the file unless the handler moved it away).
QCoro::Task<> answerUpload(QPointer<QTcpSocket> socket, PeerTcpServer::FileHandler handler, PeerReceivedFile file,
                           std::shared_ptr<UploadFile> held)
{
    PeerRawAnswer answer;
    try {
        auto handling = handler(std::move(file));
        answer = co_await handling;
    } catch (const std::exception &error) {
        answer = failedUpload(QString::fromUtf8(error.what()));
    } catch (...) {
        answer = failedUpload(QStringLiteral("unknown failure"));
    }
    held.reset();
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        writeRawAnswer(socket, answer);
}

// The body of one file upload, written to a temporary file and hashed as it arrives, so
// that what is held in memory is one piece whatever the file's size. Lives on its
// connection; the file goes with it when the connection ends first.
class FileUpload : public QObject {
public:
    FileUpload(QTcpSocket *socket, RequestHead head, QString folder, PeerTcpServer::FileHandler handler)
        : QObject(socket), m_socket(socket), m_head(std::move(head)), m_handler(std::move(handler)),
          m_left(m_head.length)
    {
        HeldUpload held = openUploadFile(folder, m_failure);
        m_file = std::move(held.file);
        m_name = std::move(held.name);
        // The socket takes no more than this from the system ahead of the file's writes:
        // a sender faster than the disk waits instead of filling memory.
        socket->setReadBufferSize(2 * kUploadPiece);
        connect(socket, &QTcpSocket::readyRead, this, &FileUpload::readArrived);
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_file.reset(); });
    }

    void start(const QByteArray &first)
    {
        if (!take(first))
            return;
        readArrived();
    }

private:
    void readArrived()
    {
        while (m_socket->bytesAvailable() > 0) {
            if (!take(m_socket->read(qMin(m_left, kUploadPiece))))
                return;
        }
    }

    // False once the upload ended (the answer is on its way).
    bool take(const QByteArray &bytes)
    {
        if (m_done)
            return false;
        const QByteArray used = bytes.left(m_left);
        m_left -= used.size();
        if (m_file && m_file->write(used) != used.size()) {
            // A full disk: the rest is read and dropped, the answer says it failed.
            m_failure = m_file->firstWriteFailure();
            m_file.reset();
        }
        m_hash.addData(used);
        if (m_left > 0)
            return true;
        m_done = true;
        disconnect(m_socket, &QTcpSocket::readyRead, this, nullptr);
        if (!m_file) {
            writeRawAnswer(m_socket, failedUpload(m_failure));
            return false;
        }
        m_file->close();
        const QString name = HeldUpload{m_file, m_name}.nameFile();
        PeerReceivedFile received{QString::fromUtf8(m_head.path), m_head.authorization, name,
                                  QString::fromLatin1(m_hash.result().toHex())};
        runDetached(answerUpload(QPointer<QTcpSocket>(m_socket), m_handler, std::move(received), std::move(m_file)));
        return false;
    }

    QTcpSocket *m_socket;
    RequestHead m_head;
    PeerTcpServer::FileHandler m_handler;
    qint64 m_left;
    std::shared_ptr<UploadFile> m_file;
    std::shared_ptr<QString> m_name;
    // Why the file could not be opened or written.
    QString m_failure;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_done = false;
};

} // namespace

PeerTcpServer::PeerTcpServer(Authorizer authorizer, FileHandler fileHandler, UploadFolder uploadFolder,
                             QObject *parent)
    : QTcpServer(parent), m_authorizer(std::move(authorizer)), m_fileHandler(std::move(fileHandler)),
      m_uploadFolder(std::move(uploadFolder))
{
}

qint64 PeerTcpServer::bodyLimit(const QByteArray &method, const QByteArray &path, bool paired)
{
    if (!paired)
        return kMaxUnpairedBody;
    if (method == "POST" && path == "/peer/apply")
        return kMaxRowsBody;
    if (method == "POST" && path == "/peer/blobs-missing")
        return kMaxHashesBody;
    if (method == "POST" && path == "/peer/rows")
        return kMaxKeysBody;
    if (method == "PUT" && path.startsWith(kFilePrefix))
        return kMaxFileBody;
    return kMaxUnpairedBody;
}

int PeerTcpServer::removeLeftoverUploads(const QString &folder)
{
    int removed = 0;
    QDirIterator found(folder, {kUploadPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    while (found.hasNext()) {
        const QString name = QFileInfo(found.next()).absoluteFilePath();
        if (!heldUploads().contains(name) && QFile::remove(name))
            ++removed;
    }
    return removed;
}

void PeerTcpServer::abortConnections()
{
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
}

void PeerTcpServer::incomingConnection(qintptr descriptor)
{
    // Answers are larger than one segment: sent with delay, their last piece would wait
    // for the client's delayed acknowledgement, some 40 ms for every batch of rows.
    QTcpSocket *socket = acceptLowDelayConnection(descriptor, this);
    if (!socket)
        return;
    auto guard = std::make_shared<RequestSizeGuard>(m_authorizer);
    // The bytes the HTTP server left unread after its last turn. The first handler is
    // connected before the server's, so it sees each arrival first; the second one is
    // connected after the server took the connection, so it runs after the server's.
    auto leftOver = std::make_shared<qint64>(0);
    QPointer<QTcpSocket> watched(socket);
    connect(socket, &QTcpSocket::readyRead, socket,
            [watched, guard, leftOver, handler = m_fileHandler, folder = m_uploadFolder] {
                if (!watched)
                    return;
                const QByteArray arrived = watched->peek(watched->bytesAvailable()).mid(*leftOver);
                *leftOver = watched->bytesAvailable();
                switch (guard->take(arrived)) {
                case RequestSizeGuard::Verdict::Go:
                    return;
                case RequestSizeGuard::Verdict::Cut:
                    watched->abort();
                    return;
                case RequestSizeGuard::Verdict::Upload:
                    break;
                }
                // From here on the HTTP server sees nothing of this connection (nor do these
                // handlers): what it read of the head and kept for itself is let go, what it
                // left unread is the head's rest and the body's start, which the guard holds.
                QObject::disconnect(watched, &QTcpSocket::readyRead, nullptr, nullptr);
                if (watched->isTransactionStarted())
                    watched->commitTransaction();
                watched->read(watched->bytesAvailable());
                auto *upload = new FileUpload(watched, guard->upload(), folder(), handler);
                upload->start(guard->takeUploadStart());
            });
    addPendingConnection(socket);
    // The HTTP server takes its pending connections now (it does so again, finding
    // none, when the listener announces the connection itself).
    emit newConnection();
    if (watched) {
        connect(socket, &QTcpSocket::readyRead, socket, [watched, leftOver] {
            if (watched)
                *leftOver = watched->bytesAvailable();
        });
    }
}

} // namespace kelmor
