// Opens exchange access over the data root given as the first argument, on 127.0.0.1
// and a free port, and prints "PORT <port> CODE <code>" once it listens, then one
// "APPLIED <rows>" line per apply request that wrote rows. Runs until it is ended.
#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/storage/app_paths.h"
#include "features/sync/peer/peer_host.h"
#include "features/sync/peer/peer_repository.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace kelmor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    AppPaths::initWithRoot(QString::fromLocal8Bit(argv[1]));
    AppDatabase database;
    // Opened before it listens, as in a running application: the first request then
    // finds the database open instead of waiting for its schema check.
    QCoro::waitFor(database.run([](SqlConnection &) {}));
    PeerRepository repository(database);
    PeerHost::Options options;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    PeerHost host(
        QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor host"),
        [](int rows) {
            std::printf("APPLIED %d\n", rows);
            std::fflush(stdout);
        },
        [&database] { return readSetting(database, QString::fromLatin1(setting_keys::kSyncOrgId)); }, repository,
        options);
    try {
        host.start();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::printf("PORT %d CODE %s\n", int(host.port()), qPrintable(host.pairingCode()));
    std::fflush(stdout);
    return app.exec();
}
