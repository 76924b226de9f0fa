// Sync benchmark: push of 10,000 queued changes to the development sync server and pull
// of the same 10,000 rows (20 pages of 500) into a fresh database, beside the plain
// insert rate of those rows and the pull's two halves (fetching, writing) timed apart; then a push of 2,000 rows of about 1 KB (bodies above the
// 16 KB pieces the network access manager writes in), and the same uploads through the
// shared network access manager and over the push's own connection. Prints the figures;
// it is not a test.

#include "core/database/app_database.h"
#include "core/network/direct_http_call.h"
#include "core/network/http_call.h"
#include "core/storage/app_paths.h"
#include "core/sync/change_recorder.h"
#include "dev_sync_server.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/data/sync_config_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kelmor;

namespace {

constexpr int kRows = 10'000;
constexpr int kLargeRows = 2'000;
constexpr int kUploads = 80;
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

    // An account working in a company of its own.
    const SyncApiClient anonymous(server.baseUrl());
    const SignupResponse signup = wait(anonymous.signup(QStringLiteral("bench@example.ru")));
    SyncApiClient client(server.baseUrl(),
                         wait(anonymous.login(QStringLiteral("bench@example.ru"), *signup.tempPassword)).accessToken);
    wait(client.changePassword(QStringLiteral("bench-password")));
    const CreatedCompany company = wait(client.createCompany(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Bench")));
    client.setToken(wait(client.selectCompany(company.orgId)).accessToken);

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
    return 0;
}
