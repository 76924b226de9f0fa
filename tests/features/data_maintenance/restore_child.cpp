// Restores the archives given after the data root and a step number, each once and in
// order, printing a line for each step a restore reaches ("step 3 restore: unpacked")
// and after each restore. At the given step it stands still, so that the test that
// started it kills it there; 0 never stands still.
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "support/process_steps.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

using namespace kelmor;

namespace {

QCoro::Task<> restoreEach(RestoreService &service, QStringList archives)
{
    for (const QString &archive : archives) {
        try {
            auto restoring = service.restore(archive);
            co_await std::move(restoring);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "restore failed: %s\n", error.what());
            QCoreApplication::exit(2);
            co_return;
        }
        std::printf("restored %s\n", qPrintable(archive));
        std::fflush(stdout);
    }
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 1;
    AppPaths::initWithRoot(arguments.at(1));
    test::printStepsAndStandStillAt(arguments.at(2).toInt());
    AppDatabase database;
    BackupService backup(database);
    RestoreService restore(database, backup);
    // Started from the event loop, so that its exit always finds the loop running.
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] { running.emplace(restoreEach(restore, arguments.mid(3))); });
    return app.exec();
}
