// Sync benchmark: push of 10,000 queued changes to the development sync server and pull
// of the same 10,000 rows (20 pages of 500) into a fresh database, beside the plain
// insert rate of those rows and the pull's two halves (fetching, writing) timed apart; then a push of 2,000 rows of about 1 KB (bodies above the
// 16 KB pieces the network access manager writes in), and the same uploads through the
// shared network access manager and over the push's own connection, beside the files of
// the sync cycle: uploads and downloads of 25 KB through the sync client, and a
// photograph of 20 MiB up and down through the blob service against a server in a
// process of its own, with this process's peak memory. Prints the figures; it is not a
// test.

#include "peak_memory.h"

#include "core/database/app_database.h"
#include "core/network/direct_http_call.h"
#include "core/network/http_call.h"
#include "core/storage/app_paths.h"
#include "core/sync/change_recorder.h"
#include "core/sync/content_hash.h"
#include "dev_sync_server.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/application/sync_blob_service.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/data/sync_config_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kRows = 10'000;
constexpr int kLargeRows = 2'000;
constexpr int kUploads = 80;
constexpr qsizetype kUploadBytes = 25 * 1024;
constexpr qint64 kLargeFileBytes = 20LL * 1024 * 1024;
constexpr int kMaxPages = 100;
const char *const kTime = "2025-03-01T10:00:00.000";

QString insertClientSql()
{
    return QStringLiteral("INSERT INTO clients (id, name, inn, address, phone, email, created_at, updated_at) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
}

SqlParams clientParams(int i)
{
    return {QStringLiteral("client-%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("ООО Клиент %1").arg(i),
            QStringLiteral("7707083893"), QStringLiteral("Москва, ул. Примерная, д. %1").arg(i % 200),
            QStringLiteral("+7 900 000-%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
            QStringLiteral("client%1@example.ru").arg(i), kTime, kTime};
}

template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

double rate(int rows, qint64 ms) { return ms > 0 ? rows * 1000.0 / double(ms) : 0.0; }

// A client row of about 1 KB: a long address.
SqlParams largeClientParams(int i)
{
    SqlParams params = clientParams(i);
    params[0] = QStringLiteral("large-%1").arg(i);
    params[3] = params[3].toString() + QStringLiteral(", корпус 1").repeated(60);
    return params;
}

// Inserts `rows` clients and queues each through the change recorder.
void queueClients(AppDatabase &database, int rows, SqlParams (*paramsOf)(int))
{
    QCoro::waitFor(database.transaction([rows, paramsOf](SqlConnection &c) {
        const ChangeRecorder recorder;
        for (int i = 0; i < rows; ++i) {
            const SqlParams params = paramsOf(i);
            c.execute(insertClientSql(), params);
            recorder.markUpsert(c, QStringLiteral("clients"), params.first().toString());
        }
    }));
}

// A fresh database that pulled pages are written into.
struct PullTarget {
    AppDatabase database;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{database, credentials};
    SyncApplyService apply{database, store};

    explicit PullTarget(const QString &path) : database(AppDatabase::Options{path, {}}) { wait(database.instance()); }
};

// Milliseconds for kUploads posts of a push-sized body, one after the other.
qint64 timeUploads(const QString &baseUrl, const QString &token, bool ownConnection)
{
    HttpRequest request;
    request.method = "POST";
    // An address the server refuses once it has read the body: only the upload counts.
    request.url = QUrl(baseUrl + QStringLiteral("/sync/bench-upload"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    request.body = "{\"events\":\"" + QByteArray(25 * 1024, 'x') + "\"}";
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kUploads; ++i)
        wait(ownConnection ? sendHttpRequestDirect(request) : sendHttpRequest(request));
    return clock.elapsed();
}

// An account working in a company of its own on the server at `baseUrl`.
SyncApiClient companyClient(const QString &baseUrl)
{
    const SyncApiClient anonymous(baseUrl);
    const SignupResponse signup = wait(anonymous.signup(QStringLiteral("bench@example.ru")));
    SyncApiClient client(baseUrl, wait(anonymous.login(QStringLiteral("bench@example.ru"), *signup.tempPassword)).accessToken);
    wait(client.changePassword(QStringLiteral("bench-password")));
    const CreatedCompany company = wait(client.createCompany(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Bench")));
    client.setToken(wait(client.selectCompany(company.orgId)).accessToken);
    return client;
}

// Milliseconds for kUploads uploads of one 25 KB file through the sync client, read from
// the file as the sync cycle sends it. The server holds the file already: it reads and
// hashes each body and stores nothing, so the transfer is what counts, as in the posts.
qint64 timeFileUploads(const SyncApiClient &client, const QString &path)
{
    const QByteArray bytes(kUploadBytes, 'p');
    const QString hash = sha256OfBytes(bytes);
    {
        QFile write(path);
        if (!write.open(QIODevice::WriteOnly) || write.write(bytes) != bytes.size())
            qFatal("Cannot write %s", qPrintable(path));
    }
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(path));
    wait(client.putBlobFrom(hash, file));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kUploads; ++i)
        wait(client.putBlobFrom(hash, file));
    return clock.elapsed();
}

// Milliseconds for kUploads downloads of one 25 KB file: through the shared network access
// manager, or through the sync client into a buffer as the sync cycle fetches files.
qint64 timeFileDownloads(const SyncApiClient &client, bool syncClient)
{
    const QByteArray bytes(kUploadBytes, 'd');
    const QString hash = sha256OfBytes(bytes);
    wait(client.putBlob(hash, bytes));
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(client.baseUrl() + QStringLiteral("/blobs/") + hash);
    request.headers = {{"Authorization", "Bearer " + client.token().value_or(QString()).toUtf8()}};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kUploads; ++i) {
        if (syncClient) {
            auto buffer = std::make_shared<QBuffer>();
            buffer->open(QIODevice::WriteOnly);
            wait(client.getBlobInto(hash, buffer));
            if (buffer->size() != bytes.size())
                qFatal("A download arrived short");
        } else if (wait(sendHttpRequest(request)).body.size() != bytes.size()) {
            qFatal("A download arrived short");
        }
    }
    return clock.elapsed();
}

// The development server as a program of its own, so that the peak memory of a file's
// phase is this process's alone. Ended with the object.
class ServerProgram {
public:
    explicit ServerProgram(const QString &dataFolder)
    {
        m_process.start(QStringLiteral(KELMOR_SYNC_SERVER_PROGRAM),
                        {QStringLiteral("--data"), dataFolder, QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--registration-code"), QStringLiteral("bench")});
        static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        while (m_baseUrl.isEmpty() && m_process.waitForReadyRead(30'000)) {
            while (m_process.canReadLine()) {
                const QRegularExpressionMatch found = listening.match(QString::fromUtf8(m_process.readLine()));
                if (found.hasMatch())
                    m_baseUrl = found.captured(1);
            }
        }
        if (m_baseUrl.isEmpty())
            qFatal("The sync server program did not start");
        // Its line per request is read and dropped, so that it never waits on a full pipe.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_process.readAllStandardOutput(); });
    }
    ~ServerProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString baseUrl() const { return m_baseUrl; }

private:
    QProcess m_process;
    QString m_baseUrl;
};

struct LargeFileFigures {
    qint64 uploadMs = 0;
    qint64 downloadMs = 0;
    double uploadPeakGrowthMiB = 0;
    double downloadPeakGrowthMiB = 0;
};

// A photograph of kLargeFileBytes sent by the blob service, then fetched again into the
// blob folder; peak memory above the resident memory before each.
LargeFileFigures timeLargeFile(const QTemporaryDir &dir)
{
    ServerProgram program(dir.filePath(QStringLiteral("server-program")));
    const SyncApiClient client = companyClient(program.baseUrl());

    QByteArray bytes(kLargeFileBytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString hash = sha256OfBytes(bytes);
    QDir(dir.path()).mkpath(QStringLiteral("photos"));
    {
        QFile photo(dir.filePath(QStringLiteral("photos/large.jpg")));
        if (!photo.open(QIODevice::WriteOnly) || photo.write(bytes) != bytes.size())
            qFatal("Cannot write the photograph");
    }
    bytes = QByteArray();

    AppDatabase database(AppDatabase::Options{dir.filePath(QStringLiteral("files.sqlite")), {}});
    QCoro::waitFor(database.run([hash](SqlConnection &c) {
        c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                 "created_at, updated_at) VALUES ('doc', 'defect_report', 'D-1', 'draft', 'ru', ?, ?)"),
                  {kTime, kTime});
        c.execute(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, created_at, updated_at, "
                                 "content_hash, blob_status) VALUES ('photo', 'doc', ?, ?, ?, ?, 'local')"),
                  {QDir::toNativeSeparators(QStringLiteral("photos/large.jpg")), kTime, kTime, hash});
    }));
    const QString blobs = dir.filePath(QStringLiteral("sync_blobs"));
    SyncBlobService service(database, client, [blobs]() -> QCoro::Task<QString> { co_return blobs; });

    LargeFileFigures figures;
    double before = bench::residentMemoryMiB();
    bench::resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    if (wait(service.uploadPending()) != 1)
        qFatal("The photograph was not uploaded");
    figures.uploadMs = clock.elapsed();
    figures.uploadPeakGrowthMiB = bench::peakMemoryMiB() - before;

    // As on another device: the row names the file, which is not here.
    QCoro::waitFor(database.run([](SqlConnection &c) {
        c.execute(QStringLiteral("UPDATE document_photos SET original_path = NULL, blob_status = 'remote', "
                                 "blob_key = NULL WHERE id = 'photo'"));
    }));
    before = bench::residentMemoryMiB();
    bench::resetPeakMemory();
    clock.restart();
    if (wait(service.downloadMissing()) != 1 || sha256OfFileNow(QDir(blobs).filePath(hash)) != hash)
        qFatal("The photograph did not arrive whole");
    figures.downloadMs = clock.elapsed();
    figures.downloadPeakGrowthMiB = bench::peakMemoryMiB() - before;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initDesktopDatabase();
    QTemporaryDir dir;
    AppPaths::initWithRoot(dir.path());

    devserver::ServerOptions options;
    options.dataDirectory = dir.filePath(QStringLiteral("server"));
    devserver::DevSyncServer server(options);
    server.listenOnLoopback(0);

    const SyncApiClient client = companyClient(server.baseUrl());

    // Plain inserts of the rows, for comparison.
    AppDatabase plain(AppDatabase::Options{dir.filePath(QStringLiteral("plain.sqlite")), {}});
    wait(plain.instance());
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(plain.transaction([](SqlConnection &c) {
        for (int i = 0; i < kRows; ++i)
            c.execute(insertClientSql(), clientParams(i));
    }));
    const qint64 plainMs = clock.elapsed();

    // Push: the rows queued through the change recorder, then drained to the server.
    AppDatabase source(AppDatabase::Options{dir.filePath(QStringLiteral("source.sqlite")), {}});
    queueClients(source, kRows, clientParams);
    SyncPushService pushService(source, client);
    clock.restart();
    const SyncPushOutcome pushed = wait(pushService.pushPending());
    const qint64 pushMs = clock.elapsed();

    // Pull: the same rows into a fresh database as a sync cycle pulls them (the next page
    // is asked for while one is written).
    PullTarget target(dir.filePath(QStringLiteral("target.sqlite")));
    clock.restart();
    const int pulled = wait(target.apply.pullPages(client, kMaxPages)).changes;
    const qint64 pullMs = clock.elapsed();
    const int pages = (pulled + SyncApiClient::kPullLimit - 1) / SyncApiClient::kPullLimit;

    // The two halves of the pull alone: the pages fetched one after another, then written
    // one after another into another fresh database.
    QList<PullResponse> fetched;
    clock.restart();
    for (qint64 cursor = 0;;) {
        fetched.append(wait(client.pull(cursor)));
        cursor = fetched.last().nextCursor;
        if (!fetched.last().hasMore)
            break;
    }
    const qint64 fetchMs = clock.elapsed();
    PullTarget written(dir.filePath(QStringLiteral("written.sqlite")));
    clock.restart();
    for (PullResponse &page : fetched)
        QCoro::waitFor(written.apply.applyPull(std::move(page)));
    const qint64 applyMs = clock.elapsed();

    // Push of rows of about 1 KB: every batch body is above 16 KB.
    AppDatabase largeSource(AppDatabase::Options{dir.filePath(QStringLiteral("large.sqlite")), {}});
    queueClients(largeSource, kLargeRows, largeClientParams);
    SyncPushService largePush(largeSource, client);
    clock.restart();
    const SyncPushOutcome largePushed = wait(largePush.pushPending());
    const qint64 largePushMs = clock.elapsed();
    const int largeBatches = (kLargeRows + SyncPushService::kBatchSize - 1) / SyncPushService::kBatchSize;
    const double perLargeBatch = double(largePushMs) / largeBatches;

    const QString token = client.token().value_or(QString());
    const qint64 sharedUploadMs = timeUploads(server.baseUrl(), token, false);
    const qint64 ownUploadMs = timeUploads(server.baseUrl(), token, true);
    const qint64 fileUploadMs = timeFileUploads(client, dir.filePath(QStringLiteral("upload.jpg")));
    const qint64 sharedDownloadMs = timeFileDownloads(client, false);
    const qint64 fileDownloadMs = timeFileDownloads(client, true);
    const LargeFileFigures large = timeLargeFile(dir);

    std::printf("sync benchmark, %d client rows\n", kRows);
    std::printf("  plain insert: %6lld ms  %9.0f rows/s\n", static_cast<long long>(plainMs), rate(kRows, plainMs));
    const double pullRatio = plainMs > 0 ? double(pullMs) / double(plainMs) : 0.0;
    const double applyRatio = plainMs > 0 ? double(applyMs) / double(plainMs) : 0.0;
    std::printf("  push:         %6lld ms  %9.0f rows/s  (%d pushed; target < 3000 ms: %s)\n",
                static_cast<long long>(pushMs), rate(pushed.pushed, pushMs), pushed.pushed,
                pushMs < 3000 ? "met" : "missed");
    std::printf("  pull:         %6lld ms  %9.0f rows/s  (%d rows in %d pages; target < 1000 ms: %s)\n",
                static_cast<long long>(pullMs), rate(pulled, pullMs), pulled, pages, pullMs < 1000 ? "met" : "missed");
    std::printf("    pull / plain insert:  %.1fx (target within 5x: %s)\n", pullRatio,
                pullRatio <= 5.0 ? "met" : "missed");
    std::printf("    apply / plain insert: %.1fx (writing the pages alone: %lld ms; fetching them alone: %lld ms)\n",
                applyRatio, static_cast<long long>(applyMs), static_cast<long long>(fetchMs));
    // A request that waits for the server's delayed acknowledgement takes 40 ms or more.
    std::printf("  push of %d rows of ~1 KB: %6lld ms  (%d pushed; %.1f ms per batch of %d; target < 20 ms: %s)\n",
                kLargeRows, static_cast<long long>(largePushMs), largePushed.pushed, perLargeBatch,
                SyncPushService::kBatchSize, perLargeBatch < 20.0 ? "met" : "missed");
    std::printf("  %d uploads of 25 KB: shared network access manager %lld ms (%.1f ms each), "
                "own connection %lld ms (%.1f ms each)\n",
                kUploads, static_cast<long long>(sharedUploadMs), double(sharedUploadMs) / kUploads,
                static_cast<long long>(ownUploadMs), double(ownUploadMs) / kUploads);
    // The sync cycle's files: the same uploads as files through the sync client.
    const double fileUploadRatio = ownUploadMs > 0 ? double(fileUploadMs) / double(ownUploadMs) : 0.0;
    std::printf("    files through the sync client: %lld ms (%.1f ms each); / own connection: %.1fx "
                "(target within 5x: %s)\n",
                static_cast<long long>(fileUploadMs), double(fileUploadMs) / kUploads, fileUploadRatio,
                fileUploadRatio <= 5.0 ? "met" : "missed");
    std::printf("  %d downloads of 25 KB: shared network access manager %lld ms (%.1f ms each), "
                "sync client %lld ms (%.1f ms each)\n",
                kUploads, static_cast<long long>(sharedDownloadMs), double(sharedDownloadMs) / kUploads,
                static_cast<long long>(fileDownloadMs), double(fileDownloadMs) / kUploads);
    // Streamed, a file costs this process a few pieces, never its whole size.
    const double largeMiB = double(kLargeFileBytes) / (1024 * 1024);
    const double peakGrowth = std::max(large.uploadPeakGrowthMiB, large.downloadPeakGrowthMiB);
    std::printf("  a photograph of %.0f MiB through the blob service: upload %lld ms (peak +%.1f MiB), "
                "download %lld ms (peak +%.1f MiB) (target: peak growth below a quarter of the file: %s)\n",
                largeMiB, static_cast<long long>(large.uploadMs), large.uploadPeakGrowthMiB,
                static_cast<long long>(large.downloadMs), large.downloadPeakGrowthMiB,
                peakGrowth < largeMiB / 4 ? "met" : "missed");
    return 0;
}
