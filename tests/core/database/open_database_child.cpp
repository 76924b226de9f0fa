// Opens the database file named by its first argument once a line arrives on its input,
// so that a test can start the opens of several processes at one moment, and prints
// "opened". Further files named after it are opened in turn the same way, each by an
// AppDatabase of its own, so that processes race through many opens started together.
// Exits with 0 when every open succeeded, else prints why and exits with 1.
//
// With "--stop-in-verification", the open stops in its verification pass, after the
// upgrade, the first time it has read a table's columns and is about to add one it found
// missing: it prints "stopped holding the write lock" (or "stopped without the write
// lock") and goes on when the next line arrives. With "--stop-after-copy", it stops right
// after taking the copy before the upgrade, prints "copied" and goes on at the next line.
#include "core/database/app_database.h"
#include "core/database/pre_migration_backup.h"
#include "core/database/schema_steps.h"
#include "core/database/sql_connection.h"
#include "support/await_task.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <sqlite3.h>

using namespace kelmor;

namespace {

bool waitForLine()
{
    char line[16];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

void stopAfterCopy()
{
    setAfterCopyHook([] {
        std::printf("copied\n");
        std::fflush(stdout);
        waitForLine();
    });
}

void stopInVerification()
{
    static std::atomic<bool> upgraded = false;
    static std::atomic<bool> stopped = false;
    setAfterUpgradeHook([] { upgraded = true; });
    schema_steps::setBeforeAddingColumnHook([](SqlConnection &connection) {
        if (!upgraded || stopped.exchange(true))
            return;
        const bool locked = sqlite3_txn_state(connection.handle(), "main") == SQLITE_TXN_WRITE;
        std::printf("stopped %s the write lock\n", locked ? "holding" : "without");
        std::fflush(stdout);
        waitForLine();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QStringList paths{QString::fromLocal8Bit(argv[1])};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stop-in-verification") == 0)
            stopInVerification();
        else if (std::strcmp(argv[i], "--stop-after-copy") == 0)
            stopAfterCopy();
        else
            paths.append(QString::fromLocal8Bit(argv[i]));
    }
    initDesktopDatabase();
    std::printf("ready\n");
    std::fflush(stdout);
    for (const QString &path : paths) {
        if (!waitForLine())
            return 2;
        AppDatabase::Options options;
        options.path = path;
        // Another process's upgrade may hold the write lock for long under the sanitizers
        // on a loaded machine; the test is about the opens meeting, not about the wait.
        options.lockWait = std::chrono::minutes(2);
        AppDatabase database(options);
        try {
            test::await(database.instance());
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), error.what());
            return 1;
        }
        std::printf("opened\n");
        std::fflush(stdout);
    }
    return 0;
}
