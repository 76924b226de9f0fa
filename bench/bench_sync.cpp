// Sync benchmark: push of 10,000 queued changes to the development sync server and pull
// of the same 10,000 rows (20 pages of 500) into a fresh database, beside the plain
// insert rate of those rows. Prints the figures; it is not a test.

#include "core/database/app_database.h"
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
    QCoro::waitFor(source.transaction([](SqlConnection &c) {
        const ChangeRecorder recorder;
        for (int i = 0; i < kRows; ++i) {
            const SqlParams params = clientParams(i);
            c.execute(insertClientSql(), params);
            recorder.markUpsert(c, QStringLiteral("clients"), params.first().toString());
        }
    }));
    SyncPushService pushService(source, client);
    clock.restart();
    const SyncPushOutcome pushed = wait(pushService.pushPending());
    const qint64 pushMs = clock.elapsed();

    // Pull: the same rows, page by page, into a fresh database.
    AppDatabase target(AppDatabase::Options{dir.filePath(QStringLiteral("target.sqlite")), {}});
    InMemoryCredentialStore credentials;
    SyncConfigStore store(target, credentials);
    wait(target.instance());
    SyncApplyService applyService(target, store);
    int pulled = 0;
    int pages = 0;
    qint64 applyMs = 0;
    QElapsedTimer applyClock;
    clock.restart();
    for (;;) {
        const qint64 cursor = wait(store.cursor());
        const PullResponse page = wait(client.pull(cursor));
        pulled += int(page.changes.size());
        ++pages;
        applyClock.start();
        QCoro::waitFor(applyService.applyPull(page));
        applyMs += applyClock.elapsed();
        if (!page.hasMore)
            break;
    }
    const qint64 pullMs = clock.elapsed();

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
    std::printf("    apply / plain insert: %.1fx (applying the pages alone: %lld ms; the rest is HTTP and JSON)\n",
                applyRatio, static_cast<long long>(applyMs));
    return 0;
}
