#include "core/common/local_time.h"
#include "core/storage/app_paths.h"
#include "core/sync/content_hash.h"
#include "features/documents/data/document_repository.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/peer/peer_messages.h"
#include "peer_fixture.h"
#include "peer_manifests.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kelmor;
using test::await;
using test::manifestOf;

namespace {

const QString kStamp = QStringLiteral("2025-03-01T10:00:00.000");
const QString kLater = QStringLiteral("2025-03-02T10:00:00.000");

QStringList keyTexts(const QList<PeerKey> &keys)
{
    QStringList texts;
    for (const PeerKey &key : keys)
        texts.append(key.text());
    return texts;
}

QString childProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/peer_host_child"); }

// The seeded rows each database makes for itself, given the same stamps on every device
// so that only what a test writes differs.
void alignSeedRows(test::PeerDevice &device)
{
    device.exec(QStringLiteral("UPDATE defect_categories SET created_at = '2020-01-01T00:00:00.000', "
                               "updated_at = '2020-01-01T00:00:00.000', dirty = 0"));
    device.exec(QStringLiteral("UPDATE repair_object_types SET dirty = 0"));
}

void addClients(test::PeerDevice &device, const QString &prefix, int count, const QString &stamp)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values.append(QStringLiteral("('%1-%2', 'Клиент %2', '%3', '%3', 0)").arg(prefix).arg(i).arg(stamp));
    device.exec(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at, dirty) VALUES ") +
                values.join(QLatin1Char(',')));
}

// A host of "org-1" with `count` clients of its own.
void fillHost(test::PeerDevice &device, int count)
{
    alignSeedRows(device);
    device.setOrg(QStringLiteral("org-1"));
    addClients(device, QStringLiteral("host"), count, kStamp);
}

// A photograph of `document` whose file lies in `root`'s "sync_blobs" when `withFile`.
void addPhoto(test::PeerDevice &device, const QString &root, const QString &id, const QString &document,
              const QByteArray &bytes, bool withFile)
{
    const QString hash = sha256OfBytes(bytes);
    QString stored;
    if (withFile) {
        QDir(root).mkpath(QStringLiteral("sync_blobs"));
        QFile file(QDir(root).filePath(QStringLiteral("sync_blobs/") + hash));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        stored = QStringLiteral("sync_blobs/") + hash;
    }
    device.exec(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, content_hash, created_at, "
                               "updated_at, dirty) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                {id, document, stored.isEmpty() ? QVariant() : QVariant(stored), hash, kStamp, kStamp});
}

// A photograph taken on `device`: its file lies in the document's own folder of `root`.
void addOwnPhoto(test::PeerDevice &device, const QString &root, const QString &id, const QString &document,
                 const QByteArray &bytes)
{
    const QString stored = QStringLiteral("documents/%1/photos/%2.jpg").arg(document, id);
    QVERIFY(QDir(root).mkpath(QFileInfo(QDir(root).filePath(stored)).path()));
    QFile file(QDir(root).filePath(stored));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    device.exec(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, content_hash, created_at, "
                               "updated_at, dirty) VALUES (?, ?, ?, ?, ?, ?, 0)"),
                {id, document, stored, sha256OfBytes(bytes), kStamp, kStamp});
}

// The bytes of the file a photograph's row of `device` points at, none without one.
std::optional<QByteArray> photoFile(test::PeerDevice &device, const QString &root, const QString &id)
{
    const QVariant stored = device.scalar(QStringLiteral("SELECT original_path FROM document_photos WHERE id = ?"), {id});
    if (stored.toString().isEmpty())
        return std::nullopt;
    QFile file(QDir(root).filePath(stored.toString()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// What every open of a database does to rows without a company, done here to rows written
// after this device's open, so that both sides compare alike.
void settleOrgIds(test::PeerDevice &device)
{
    for (const QString &table : {QStringLiteral("clients"), QStringLiteral("documents"), QStringLiteral("document_photos")})
        device.exec(QStringLiteral("UPDATE %1 SET org_id = 'local-default' WHERE org_id IS NULL").arg(table));
}

QStringList blobNames(const QString &root)
{
    QStringList names = QDir(QDir(root).filePath(QStringLiteral("sync_blobs"))).entryList(QDir::Files);
    names.sort();
    return names;
}

// The peak resident memory of process `pid` so far, in KiB; -1 when it cannot be read.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The connections the host holding `port` on 127.0.0.1 keeps open: its side of each
// (local port `port`), read from the system's table, established or waiting for the host
// to close it.
int hostConnections(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int open = 0;
    for (const QByteArray &line : table.readAll().split('\n').mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || !fields.at(1).endsWith(local))
            continue;
        const QByteArray state = fields.at(3);
        if (state == "01" || state == "03" || state == "08")
            ++open;
    }
    return open;
}

constexpr qint64 kPiece = 1024 * 1024;

// The body of a request sent by hand is made of pieces of 1 MiB, each filled with a letter.
QByteArray bodyPiece(qint64 index) { return QByteArray(kPiece, char('a' + index % 26)); }

QString bodyHash(qint64 pieces)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 i = 0; i < pieces; ++i)
        hash.addData(bodyPiece(i));
    return QString::fromLatin1(hash.result().toHex());
}

// A request written by hand on a connection of its own: its head says `length` bytes of
// body, of which `pieces` are sent, one piece at a time.
struct HandSentRequest {
    QTcpSocket socket;
    qint64 piecesLeft = 0;
    qint64 next = 0;

    bool start(int port, const QByteArray &method, const QString &path, const QString &token, qint64 length,
               qint64 pieces)
    {
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!socket.waitForConnected(10'000))
            return false;
        socket.write(method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                     token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n");
        piecesLeft = pieces;
        return true;
    }

    // Sends the next piece whole; false once all are sent or the host cut the connection.
    bool sendNext()
    {
        if (piecesLeft == 0 || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.write(bodyPiece(next++));
        --piecesLeft;
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(30'000);
        return true;
    }

    // The answer's status and body once all of it is here; status 0 when the connection
    // ended without one.
    std::pair<int, QByteArray> answer()
    {
        QByteArray received;
        for (;;) {
            received += socket.readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end >= 0) {
                qint64 length = 0;
                for (const QByteArray &line : received.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (received.size() >= end + 4 + length)
                    return {received.split(' ').value(1).toInt(), received.mid(end + 4, length)};
            }
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                return {0, received};
            if (!socket.waitForReadyRead(60'000) && socket.state() == QAbstractSocket::ConnectedState)
                return {-1, received}; // neither an answer nor an end
        }
    }
};

// The other device: a host in a process of its own over its own data root.
class HostProcess {
public:
    HostProcess()
    {
        m_database = QDir(m_root.path()).filePath(QStringLiteral("kelmor_v0_001.sqlite"));
        m_device = std::make_unique<test::PeerDevice>(m_database);
    }

    ~HostProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    QString root() const { return m_root.path(); }
    // Its database, written before the host starts and read after it ends.
    test::PeerDevice &device() { return *m_device; }

    void start()
    {
        // The host process opens the file alone.
        m_device.reset();
        // Under the address sanitizer freed memory waits in a quarantine of 256 MiB before
        // it is reused, and the host's peak would count it: keep it small, so the peak is
        // what the host holds.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("quarantine_size_mb=4"));
        m_process.setProcessEnvironment(environment);
        m_process.start(childProgram(), {m_root.path()});
        QVERIFY(m_process.waitForStarted(30'000));
        QTRY_VERIFY_WITH_TIMEOUT(m_process.canReadLine() || m_process.state() == QProcess::NotRunning, 60'000);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^PORT (\\d+) CODE (\\d{6})$")).match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line + QString::fromUtf8(m_process.readAllStandardError())));
        m_port = match.captured(1).toInt();
        m_code = match.captured(2);
    }

    void stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
        m_process.waitForFinished(10'000);
        m_device = std::make_unique<test::PeerDevice>(m_database);
    }

    QString address() const { return QStringLiteral(" 127.0.0.1:%1 ").arg(m_port); }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString code() const { return m_code; }

private:
    QTemporaryDir m_root;
    QString m_database;
    std::unique_ptr<test::PeerDevice> m_device;
    QProcess m_process;
    int m_port = 0;
    QString m_code;
};

} // namespace

class PeerExchangeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<test::PeerDevice> m_here;
    std::unique_ptr<InMemoryCredentialStore> m_credentials;
    std::unique_ptr<SyncConfigStore> m_store;
    std::unique_ptr<PeerLinkController> m_link;
    QStringList m_stages;

    void prepareHere(const std::optional<QString> &org)
    {
        m_root = std::make_unique<test::TempDataRoot>();
        m_here = std::make_unique<test::PeerDevice>(m_root->databasePath());
        alignSeedRows(*m_here);
        if (org)
            m_here->setOrg(*org);
        m_credentials = std::make_unique<InMemoryCredentialStore>();
        m_store = std::make_unique<SyncConfigStore>(m_here->database, *m_credentials);
        m_link = std::make_unique<PeerLinkController>(*m_store, m_here->repository);
        m_stages.clear();
        connect(m_link.get(), &PeerLinkController::changed, this, [this] {
            const PeerLinkState &state = m_link->state();
            if (state.busy && state.stage)
                m_stages.append(peerStageLabel(state.stage, state.busy, state.done, state.total));
        });
    }

    void run(const HostProcess &host, const QString &code)
    {
        await(m_link->connectAndSync(host.address(), code));
        QVERIFY(!m_link->state().busy);
    }

    QStringList receivingStages() const
    {
        QStringList receiving;
        for (const QString &stage : m_stages) {
            if (stage.startsWith(QStringLiteral("Принимаем записи")))
                receiving.append(stage);
        }
        return receiving;
    }

    // Every row of a device with its values, by key.
    static QMap<QString, QString> rowsOf(test::PeerDevice &device)
    {
        QMap<QString, QString> rows;
        for (const PeerRow &row : device.everyRow())
            rows.insert(row.table + QLatin1Char('|') + row.id, QString::fromStdString(row.toJson().dump()));
        return rows;
    }

private Q_SLOTS:
    void cleanup()
    {
        clearClockOverride();
        m_link.reset();
        m_store.reset();
        m_credentials.reset();
        m_here.reset();
        m_root.reset();
    }

    void twoDevicesEndWithTheSameData()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        fillHost(host.device(), 250);
        host.device().addDocument(QStringLiteral("doc-h"));
        addPhoto(host.device(), host.root(), QStringLiteral("photo-h"), QStringLiteral("doc-h"), "host photo", true);
        m_here->addDocument(QStringLiteral("doc-c"));
        addPhoto(*m_here, m_root->path(), QStringLiteral("photo-c"), QStringLiteral("doc-c"), "client photo", true);
        settleOrgIds(*m_here);
        host.start();

        run(host, host.code());
        QCOMPARE(m_link->state().error, std::optional<QString>());
        const PeerSyncSummary summary = *m_link->state().summary;
        QCOMPARE(summary.rowsReceived, 252);
        QCOMPARE(summary.rowsSent, 2);
        QCOMPARE(summary.filesReceived, 1);
        QCOMPARE(summary.filesSent, 1);
        QCOMPARE(m_link->state().peerName, std::optional<QString>(QStringLiteral("Kelmor host")));
        // 252 keys in three batches.
        QVERIFY(m_stages.contains(QStringLiteral("Принимаем записи (100 из 252)")));
        QVERIFY(m_stages.contains(QStringLiteral("Принимаем записи (200 из 252)")));
        QVERIFY(m_stages.contains(QStringLiteral("Принимаем записи (252 из 252)")));

        // A second run finds nothing to move.
        run(host, host.code());
        QCOMPARE(peerSummaryLine(*m_link->state().summary), QStringLiteral("Всё уже совпадает — переносить нечего."));

        host.stop();
        QCOMPARE(await(m_here->repository.manifest()), await(host.device().repository.manifest()));
        const QMap<QString, QString> mine = rowsOf(*m_here);
        const QMap<QString, QString> theirs = rowsOf(host.device());
        QCOMPARE(mine.keys(), theirs.keys());
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            QCOMPARE(it.value(), theirs.value(it.key()));
        QCOMPARE(blobNames(m_root->path()), blobNames(host.root()));
        QCOMPARE(blobNames(m_root->path()).size(), 2);
    }

    // Both devices took the same photograph: no file has to travel, and each one's row of
    // the other's photograph is pointed at a file of those bytes here.
    void aPhotographBothHoldIsLinkedOnBothSides()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        alignSeedRows(host.device());
        host.device().setOrg(QStringLiteral("org-1"));
        const QByteArray bytes = "the same photograph, taken on both devices";
        host.device().addDocument(QStringLiteral("doc-h"));
        addOwnPhoto(host.device(), host.root(), QStringLiteral("photo-h"), QStringLiteral("doc-h"), bytes);
        m_here->addDocument(QStringLiteral("doc-c"));
        addOwnPhoto(*m_here, m_root->path(), QStringLiteral("photo-c"), QStringLiteral("doc-c"), bytes);
        settleOrgIds(*m_here);
        host.start();

        run(host, host.code());
        QCOMPARE(m_link->state().error, std::optional<QString>());
        QCOMPARE(m_link->state().summary->rowsReceived, 2);
        QCOMPARE(m_link->state().summary->rowsSent, 2);
        QCOMPARE(photoFile(*m_here, m_root->path(), QStringLiteral("photo-h")), std::optional<QByteArray>(bytes));
        // The own photograph keeps its own file.
        QCOMPARE(m_here->scalar(QStringLiteral("SELECT original_path FROM document_photos WHERE id = 'photo-c'")).toString(),
                 QStringLiteral("documents/doc-c/photos/photo-c.jpg"));
        host.stop();
        QCOMPARE(photoFile(host.device(), host.root(), QStringLiteral("photo-c")), std::optional<QByteArray>(bytes));
        QCOMPARE(photoFile(host.device(), host.root(), QStringLiteral("photo-h")), std::optional<QByteArray>(bytes));
        // A received row whose file is now here no longer waits for it; an own row keeps its state.
        const auto status = [](test::PeerDevice &device, const char *id) {
            return device.scalar(QStringLiteral("SELECT blob_status FROM document_photos WHERE id = ?"), {QString::fromLatin1(id)})
                .toString();
        };
        QCOMPARE(status(*m_here, "photo-h"), QStringLiteral("uploaded"));
        QCOMPARE(status(*m_here, "photo-c"), QStringLiteral("local"));
        QCOMPARE(status(host.device(), "photo-c"), QStringLiteral("uploaded"));
        QCOMPARE(status(host.device(), "photo-h"), QStringLiteral("local"));
    }

    // Each side numbers its documents by its own yearly counters; its next number passes the
    // numbers it holds, those it received too, on the host as on the client.
    void aReceivedNumberIsNotGivenAgainOnEitherSide()
    {
        test::startSteppingClock(); // in 2025
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        alignSeedRows(host.device());
        host.device().setOrg(QStringLiteral("org-1"));
        const auto create = [](test::PeerDevice &device, DocumentType type) {
            DocumentRepository documents(device.database);
            const QString id = await(documents.create(type, std::nullopt));
            return device.scalar(QStringLiteral("SELECT document_number FROM documents WHERE id = ?"), {id}).toString();
        };
        QCOMPARE(create(host.device(), DocumentType::DefectReport), QStringLiteral("DV-2025-000001"));
        QCOMPARE(create(host.device(), DocumentType::DefectReport), QStringLiteral("DV-2025-000002"));
        QCOMPARE(create(*m_here, DocumentType::DefectReport), QStringLiteral("DV-2025-000001"));
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(create(*m_here, DocumentType::WorkOrder), QStringLiteral("WO-2025-00000%1").arg(i));
        host.start();

        run(host, host.code());
        QCOMPARE(m_link->state().error, std::optional<QString>());
        QCOMPARE(create(*m_here, DocumentType::DefectReport), QStringLiteral("DV-2025-000003"));
        host.stop();
        QCOMPARE(create(host.device(), DocumentType::WorkOrder), QStringLiteral("WO-2025-000004"));
        // The client's DV-2025-000001 is below the host's own.
        QCOMPARE(create(host.device(), DocumentType::DefectReport), QStringLiteral("DV-2025-000003"));
    }

    // A paired peer sends more than a route takes, on three connections at once: a batch of
    // rows of a gigabyte is cut at its head, a file of 192 MiB reaches its place whole and
    // one that is not what its hash says is refused, while the host's memory stays far
    // below what was sent.
    void aPairedPeerCannotExhaustTheHostsMemory()
    {
        HostProcess host;
        host.device().setOrg(QStringLiteral("org-1"));
        host.start();
        PeerClient client(QStringLiteral("http://127.0.0.1:%1").arg(host.port()));
        const QString token = await(client.pair(host.code()));
        const qint64 before = peakResidentKiB(host.pid());
        QVERIFY(before > 0);

        constexpr qint64 kFilePieces = 192;
        const QString fileHash = bodyHash(kFilePieces);
        HandSentRequest rows;
        HandSentRequest file;
        HandSentRequest mismatched;
        QVERIFY(rows.start(host.port(), "POST", QStringLiteral("/peer/apply"), token, 1LL << 30, 256));
        QVERIFY(file.start(host.port(), "PUT", QStringLiteral("/peer/blobs/") + fileHash, token,
                           kFilePieces * kPiece, kFilePieces));
        QVERIFY(mismatched.start(host.port(), "PUT", QStringLiteral("/peer/blobs/") + sha256OfBytes("other"), token,
                                 64 * kPiece, 64));
        // A piece to each in turn: the host has all three under way at once.
        for (bool more = true; more;) {
            more = false;
            for (HandSentRequest *request : {&rows, &file, &mismatched})
                more = request->sendNext() || more;
        }
        const auto stored = file.answer();
        QCOMPARE(stored.first, 201);
        QCOMPARE(SyncJson::parse(stored.second.toStdString())["stored"].get<std::string>(), fileHash.toStdString());
        const auto refused = mismatched.answer();
        QCOMPARE(refused.first, 400);
        QVERIFY2(refused.second.contains("hash mismatch"), refused.second.constData());

        const qint64 growth = peakResidentKiB(host.pid()) - before;
        qInfo("host peak resident memory: %lld KiB before, grew by %lld KiB", before, growth);
        QVERIFY2(growth < 64 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growth)));
        QCOMPARE(rows.answer().first, 0);
        QVERIFY2(rows.next < 256, qPrintable(QString::number(rows.next)));
        // The same client goes on.
        QVERIFY(await(client.manifest()).rows.size() > 0);

        host.stop();
        const QDir blobs(QDir(host.root()).filePath(QStringLiteral("sync_blobs")));
        QCOMPARE(blobs.entryList(QDir::Files | QDir::Hidden), QStringList{fileHash});
        QCOMPARE(sha256OfFileNow(blobs.filePath(fileHash)), std::optional<QString>(fileHash));
    }

    void rowsArriveInBatchesOfAHundred()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        fillHost(host.device(), 250);
        host.start();
        run(host, host.code());
        QCOMPARE(m_link->state().summary->rowsReceived, 250);
        QCOMPARE(receivingStages(), (QStringList{QStringLiteral("Принимаем записи (100 из 250)"),
                                                 QStringLiteral("Принимаем записи (200 из 250)"),
                                                 QStringLiteral("Принимаем записи (250 из 250)")}));
        // Batches but the last commit without waiting for the disk, and copy the log into
        // the file less often; every write after the run is back to the usual settings
        // (2 is "FULL").
        QCOMPARE(m_here->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        QCOMPARE(m_here->scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 1000);
    }

    // The next batch is asked for while one is written here: a write that fails still ends
    // the run, the batches before it stay, and the host serves the next run.
    void aBatchThatCannotBeWrittenEndsTheRun()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        fillHost(host.device(), 250);
        host.start();
        // Keys move in id order: the 151st is in the second batch.
        QStringList ids;
        for (int i = 0; i < 250; ++i)
            ids.append(QStringLiteral("host-%1").arg(i));
        ids.sort();
        m_here->exec(QStringLiteral("CREATE TRIGGER refuse_one BEFORE INSERT ON clients WHEN NEW.id = '%1' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(ids.at(150)));

        run(host, host.code());
        QVERIFY(m_link->state().error);
        QVERIFY(!m_link->state().summary);
        QCOMPARE(receivingStages(), QStringList{QStringLiteral("Принимаем записи (100 из 250)")});
        QCOMPARE(m_here->count(QStringLiteral("clients"), QStringLiteral("id LIKE 'host-%'")), 100);
        QVERIFY(m_here->row(QStringLiteral("clients"), ids.at(99)));
        QVERIFY(!m_here->row(QStringLiteral("clients"), ids.at(100)));
        QCOMPARE(m_here->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        QCOMPARE(m_here->scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 1000);

        m_here->exec(QStringLiteral("DROP TRIGGER refuse_one"));
        m_stages.clear();
        run(host, host.code());
        QCOMPARE(m_link->state().error, std::optional<QString>());
        QCOMPARE(m_link->state().summary->rowsReceived, 150);
        QCOMPARE(m_here->count(QStringLiteral("clients"), QStringLiteral("id LIKE 'host-%'")), 250);
    }

    void theSummaryNamesOnlyWhatMoved()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        alignSeedRows(host.device());
        host.device().setOrg(QStringLiteral("org-1"));
        addClients(host.device(), QStringLiteral("host"), 12, kLater);
        host.device().addDocument(QStringLiteral("doc-1"));
        m_here->addDocument(QStringLiteral("doc-1"));
        for (int i = 0; i < 3; ++i) {
            const QByteArray bytes = QByteArray("photo ") + QByteArray::number(i);
            const QString id = QStringLiteral("photo-%1").arg(i);
            addPhoto(host.device(), host.root(), id, QStringLiteral("doc-1"), bytes, false);
            addPhoto(*m_here, m_root->path(), id, QStringLiteral("doc-1"), bytes, true);
        }
        host.start();
        run(host, host.code());
        QCOMPARE(peerSummaryLine(*m_link->state().summary),
                 QStringLiteral("Обмен завершён: принято 12, файлов отправлено 3."));
    }

    void peersOfAnotherCompanyAreRefused_data()
    {
        QTest::addColumn<QString>("hostOrg");
        QTest::addColumn<QString>("ownOrg");
        QTest::addColumn<QString>("message");
        QTest::newRow("other company") << "org-2" << "org-1" << "Другое устройство работает с другой компанией.";
        QTest::newRow("host without company")
            << QString() << "org-1"
            << "На другом устройстве не выбрана компания. Присоединитесь к компании на нём и повторите.";
        QTest::newRow("no company here")
            << "org-1" << QString()
            << "Сначала присоединитесь к компании — иначе нельзя проверить, что другое устройство работает с той же.";
    }

    void peersOfAnotherCompanyAreRefused()
    {
        QFETCH(QString, hostOrg);
        QFETCH(QString, ownOrg);
        prepareHere(ownOrg.isEmpty() ? std::nullopt : std::optional<QString>(ownOrg));
        HostProcess host;
        if (!hostOrg.isEmpty())
            host.device().setOrg(hostOrg);
        host.start();
        // A wrong code would lock the host after five tries; refusals come before pairing.
        for (int i = 0; i < 6; ++i) {
            run(host, QStringLiteral("999999") == host.code() ? QStringLiteral("888888") : QStringLiteral("999999"));
            QTEST(m_link->state().error.value_or(QString()), "message");
        }
        QVERIFY(!m_link->state().summary);
        QVERIFY(!m_link->state().peerName);
    }

    void aWrongCodeIsToldAsSuch()
    {
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        host.device().setOrg(QStringLiteral("org-1"));
        host.start();
        run(host, host.code() == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
        QCOMPARE(m_link->state().error, std::optional<QString>(QStringLiteral("Неверный код подключения.")));
        // The code typed with blanks around it still pairs.
        run(host, QStringLiteral(" ") + host.code() + QStringLiteral(" "));
        QCOMPARE(m_link->state().error, std::optional<QString>());
        QVERIFY(m_link->state().summary);
    }

    // Once a run ends, exchanged or refused, the host holds no connection of this client.
    void aRunLeavesNoConnectionOnTheHost_data()
    {
        QTest::addColumn<bool>("rightCode");
        QTest::newRow("exchanged") << true;
        QTest::newRow("wrong code") << false;
    }

    void aRunLeavesNoConnectionOnTheHost()
    {
        QFETCH(bool, rightCode);
        prepareHere(QStringLiteral("org-1"));
        HostProcess host;
        fillHost(host.device(), 150);
        host.start();
        QCOMPARE(hostConnections(host.port()), 0);
        run(host, rightCode ? host.code()
                            : (host.code() == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000")));
        QCOMPARE(m_link->state().error.has_value(), !rightCode);
        QTRY_COMPARE_WITH_TIMEOUT(hostConnections(host.port()), 0, 30'000);
    }

    void nobodyListeningIsAConnectionFailure()
    {
        prepareHere(QStringLiteral("org-1"));
        PeerClient::setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5));
        await(m_link->connectAndSync(QStringLiteral("127.0.0.1:1"), QStringLiteral("123456")));
        PeerClient::setTimeouts(std::chrono::seconds(30), std::chrono::seconds(120));
        QCOMPARE(m_link->state().error,
                 std::optional<QString>(
                     QStringLiteral("Не удалось соединиться. Проверьте адрес и что оба устройства в одной сети.")));
    }

    void addressesAreCompleted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare") << " 192.168.1.20 " << "http://192.168.1.20:47615";
        QTest::newRow("with port") << "192.168.1.20:8080" << "http://192.168.1.20:8080";
        QTest::newRow("with scheme") << "https://host.local" << "https://host.local:47615";
        QTest::newRow("empty") << "  " << "";
    }

    void addressesAreCompleted()
    {
        QFETCH(QString, typed);
        QTEST(normalizePeerAddress(typed), "url");
    }

    void summaryLines_data()
    {
        QTest::addColumn<int>("received");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("filesIn");
        QTest::addColumn<int>("filesOut");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << 0 << 0 << 0 << 0 << "Всё уже совпадает — переносить нечего.";
        QTest::newRow("all") << 1 << 2 << 3 << 4
                             << "Обмен завершён: принято 1, отправлено 2, файлов принято 3, файлов отправлено 4.";
    }

    void summaryLines()
    {
        PeerSyncSummary summary;
        QFETCH(int, received);
        QFETCH(int, sent);
        QFETCH(int, filesIn);
        QFETCH(int, filesOut);
        summary.rowsReceived = received;
        summary.rowsSent = sent;
        summary.filesReceived = filesIn;
        summary.filesSent = filesOut;
        QTEST(peerSummaryLine(summary), "line");
    }

    void stageLabels()
    {
        QCOMPARE(peerStageLabel(std::nullopt, true, 0, 0), QStringLiteral("Сравниваем данные…"));
        QCOMPARE(peerStageLabel(PeerSyncStage::Sending, true, 3, 7), QStringLiteral("Отправляем записи (3 из 7)"));
        QCOMPARE(peerStageLabel(PeerSyncStage::PhotosIn, false, 3, 7), QStringLiteral("Принимаем файлы"));
        QCOMPARE(peerStageLabel(PeerSyncStage::Done, true, 1, 1), QStringLiteral("Готово"));
    }

    void diffMovesTheLaterSideParentsFirst()
    {
        const PeerManifest local = manifestOf({{QStringLiteral("defects|b"), kLater},
                                               {QStringLiteral("documents|z"), kLater},
                                               {QStringLiteral("documents|a"), kLater},
                                               {QStringLiteral("clients|same"), kStamp}});
        const PeerManifest remote = manifestOf({{QStringLiteral("defects|b"), kStamp},
                                                {QStringLiteral("clients|same"), kStamp},
                                                {QStringLiteral("clients|new"), kStamp}});
        const PeerManifestDiff diff = diffManifests(local, remote);
        QCOMPARE(diff.toPull.size(), 1);
        QCOMPARE(diff.toPull.first().text(), QStringLiteral("clients|new"));
        QStringList pushed;
        for (const PeerKey &key : diff.toPush)
            pushed.append(key.text());
        QCOMPARE(pushed, (QStringList{QStringLiteral("documents|a"), QStringLiteral("documents|z"),
                                      QStringLiteral("defects|b")}));
        QVERIFY_THROWS_EXCEPTION(PeerFormatError, diffManifests(manifestOf({{QStringLiteral("nokey"), kStamp}}), {}));
    }

    // Of one stamp on both sides, the side that knows the later server revision of it
    // brings it to the other; a peer of an older build tells no revisions, and then only
    // the stamps decide.
    void diffMovesTheLaterServerRevisionOfOneStamp_data()
    {
        QTest::addColumn<bool>("remoteTells");
        QTest::addColumn<QStringList>("pulled");
        QTest::addColumn<QStringList>("pushed");
        QTest::newRow("both tell") << true << QStringList{"clients|a", "clients|e"}
                                   << QStringList{"clients|b", "clients|d", "clients|g"};
        QTest::newRow("an older peer") << false << QStringList() << QStringList{"clients|g"};
    }

    void diffMovesTheLaterServerRevisionOfOneStamp()
    {
        QList<std::pair<QString, QString>> stamps;
        for (const char *id : {"a", "b", "c", "d", "e", "f", "g"})
            stamps.append({QStringLiteral("clients|") + QLatin1String(id), kStamp});
        PeerManifest local = manifestOf(stamps, {{QStringLiteral("clients|b"), 5},
                                                 {QStringLiteral("clients|c"), 5},
                                                 {QStringLiteral("clients|d"), 7},
                                                 {QStringLiteral("clients|g"), 1}});
        local.rows[QStringLiteral("clients|g")].stamp = kLater;
        PeerManifest remote = manifestOf(stamps, {{QStringLiteral("clients|a"), 3},
                                                  {QStringLiteral("clients|c"), 5},
                                                  {QStringLiteral("clients|d"), 6},
                                                  {QStringLiteral("clients|e"), 2},
                                                  {QStringLiteral("clients|g"), 9}});
        QFETCH(bool, remoteTells);
        if (!remoteTells)
            remote = manifestOf(stamps);
        remote.tellsServerRevs = remoteTells;
        const PeerManifestDiff diff = diffManifests(local, remote);
        QTEST(keyTexts(diff.toPull), "pulled");
        QTEST(keyTexts(diff.toPush), "pushed");
        // The same seen from the other side.
        const PeerManifestDiff mirrored = diffManifests(remote, local);
        QTEST(keyTexts(mirrored.toPush), "pulled");
        QTEST(keyTexts(mirrored.toPull), "pushed");
    }

    // Keys of one side only, of both, at either end of the other side's keys; equal times
    // written two ways; tables the dependency order does not know go last.
    void diffMeetsEveryKeyOfBothSides()
    {
        const PeerManifest local = manifestOf({{QStringLiteral("clients|a"), kStamp},
                                               {QStringLiteral("clients|c"), kLater},
                                               {QStringLiteral("documents|x"), kStamp},
                                               {QStringLiteral("photo_annotations|p"), kStamp},
                                               {QStringLiteral("zz|1"), kStamp}});
        const PeerManifest remote = manifestOf({{QStringLiteral("clients|b"), kStamp},
                                                {QStringLiteral("clients|c"), kStamp},
                                                {QStringLiteral("defects|d"), kStamp},
                                                {QStringLiteral("documents|x"), QStringLiteral("2025-03-01T10:00:00")},
                                                {QStringLiteral("documents|y"), kLater},
                                                {QStringLiteral("zz|2"), kStamp}});
        const PeerManifestDiff diff = diffManifests(local, remote);
        QCOMPARE(keyTexts(diff.toPull), (QStringList{QStringLiteral("clients|b"), QStringLiteral("documents|y"),
                                                  QStringLiteral("defects|d"), QStringLiteral("zz|2")}));
        QCOMPARE(keyTexts(diff.toPush), (QStringList{QStringLiteral("clients|a"), QStringLiteral("clients|c"),
                                                  QStringLiteral("photo_annotations|p"), QStringLiteral("zz|1")}));
        QCOMPARE(diff.toPull.at(1).table, QStringLiteral("documents"));
        QCOMPARE(diff.toPull.at(1).id, QStringLiteral("y"));
    }
};

QTEST_GUILESS_MAIN(PeerExchangeTest)
#include "test_peer_exchange.moc"
