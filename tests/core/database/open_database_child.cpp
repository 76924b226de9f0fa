// Opens the database file named by its argument once a line arrives on its input, so
// that a test can start the opens of several processes at one moment. Exits with 0
// when the open succeeded, else prints why and exits with 1.
#include "core/database/app_database.h"
#include "support/await_task.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kelmor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    initDesktopDatabase();
    AppDatabase::Options options;
    options.path = QString::fromLocal8Bit(argv[1]);
    AppDatabase database(options);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    try {
        test::await(database.instance());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
