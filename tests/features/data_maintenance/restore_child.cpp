// Restores the archives given after the data root, one after the other and over again,
// printing a line after each; the test that starts it kills it at any moment.
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kelmor;

namespace {

QCoro::Task<> restoreForever(RestoreService &service, QStringList archives)
{
    for (int round = 1;; ++round) {
        try {
            auto restoring = service.restore(archives.at(round % archives.size()));
            co_await std::move(restoring);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "restore failed: %s\n", error.what());
            QCoreApplication::exit(2);
            co_return;
        }
        std::printf("restored %d\n", round);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 1;
    AppPaths::initWithRoot(arguments.at(1));
    AppDatabase database;
    BackupService backup(database);
    RestoreService restore(database, backup);
    QCoro::Task<> running = restoreForever(restore, arguments.mid(2));
    return app.exec();
}
