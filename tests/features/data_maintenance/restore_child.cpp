// Restores the archives given after the data root, one after the other and over again,
// printing a line after each; the test that starts it kills it at any moment.
// With "--stop-while-unpacking" first, it prints "unpacking <folder>" once a file is being
// unpacked into its temporary folder and stops itself there (SIGSTOP), for the test to
// look at what it holds and then kill it.
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <csignal>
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

// Looks between the unpack's writes (they run on the thread pool; removing the folder
// would take this thread) for a file in a restore folder.
void stopOnceUnpacking(QObject *context)
{
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [] {
        const QDir temporary(QDir::tempPath());
        for (const QString &name : temporary.entryList({QStringLiteral("kelmor_restore_*")}, QDir::Dirs)) {
            const QString folder = temporary.filePath(name);
            if (QDirIterator(folder, QDir::Files, QDirIterator::Subdirectories).hasNext()) {
                std::printf("unpacking %s\n", qPrintable(folder));
                std::fflush(stdout);
                std::raise(SIGSTOP);
            }
        }
    });
    timer->start(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QStringList given = arguments.mid(1);
    if (!given.isEmpty() && given.first() == QLatin1String("--stop-while-unpacking")) {
        given.removeFirst();
        stopOnceUnpacking(&app);
    }
    if (given.size() < 2)
        return 1;
    AppPaths::initWithRoot(given.at(0));
    AppDatabase database;
    BackupService backup(database);
    RestoreService restore(database, backup);
    QCoro::Task<> running = restoreForever(restore, given.mid(1));
    return app.exec();
}
