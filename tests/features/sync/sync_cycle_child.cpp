// Runs one sync cycle over the data root given as the first argument, with the access
// token from KELMOR_TEST_SYNC_TOKEN, printing a line for each step of the push it reaches
// ("step 2 sync push: answered"). At the step given as the second argument (none or 0:
// never) it stands still, so that the test that started it kills it there.
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "support/process_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

using namespace kelmor;

namespace {

QCoro::Task<> runCycle(SyncService &service, int *exitCode)
{
    try {
        auto syncing = service.syncNow();
        const SyncSummary summary = co_await std::move(syncing);
        std::printf("pushed %d pulled %d\n", summary.pushed, summary.pulled);
        *exitCode = 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sync failed: %s\n", error.what());
        *exitCode = 2;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    AppPaths::initWithRoot(QString::fromLocal8Bit(argv[1]));
    test::printStepsAndStandStillAt(argc > 2 ? QByteArray(argv[2]).toInt() : 0);
    AppDatabase database;
    InMemoryCredentialStore credentials;
    credentials.set(QString::fromLatin1(SyncConfigStore::kAccessTokenKey), qEnvironmentVariable("KELMOR_TEST_SYNC_TOKEN"));
    SyncConfigStore store(database, credentials);
    const QString blobs = QDir(AppPaths::root()).filePath(QStringLiteral("sync_blobs"));
    SyncService service(database, store, nullptr, [blobs]() -> QCoro::Task<QString> { co_return blobs; }, QString());
    int exitCode = 3;
    // Started from the event loop, so that its quit always finds the loop running.
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] { running.emplace(runCycle(service, &exitCode)); });
    app.exec();
    return exitCode;
}
