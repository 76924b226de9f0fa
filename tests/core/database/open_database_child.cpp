// Opens the database file named by its first argument once a line arrives on its input,
// so that a test can start the opens of several processes at one moment. Exits with 0
// when the open succeeded, else prints why and exits with 1.
//
// With "--stop-in-verification" as its second argument, the open stops in its
// verification pass, after the upgrade, the first time it has read a table's columns and
// is about to add one it found missing: it prints "stopped holding the write lock" (or
// "stopped without the write lock") and goes on when the next line arrives.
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
    if (argc > 2 && std::strcmp(argv[2], "--stop-in-verification") == 0)
        stopInVerification();
    initDesktopDatabase();
    AppDatabase::Options options;
    options.path = QString::fromLocal8Bit(argv[1]);
    AppDatabase database(options);
    std::printf("ready\n");
    std::fflush(stdout);
    if (!waitForLine())
        return 2;
    try {
        test::await(database.instance());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
