// The development sync server: the server side of the sync API on loopback, with its
// state in a folder, so that the application can be used on one machine.
#include "dev_sync_server.h"

#include "core/database/app_database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>

using namespace kelmor::devserver;

namespace {

// Serves both as the server's notice callback and as its log sink. The flush matters when stdout
// is a pipe or a file: the C library buffers it there, and a program waiting for the port or the
// registration code would not see the line.
void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Exit code 2 means wrong arguments, 1 a server that could not start or listen; otherwise the
// event loop's code is returned.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelmor-sync-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelmor development sync server (loopback only)"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the server's state."),
                                        QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free)."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption codeOption(QStringLiteral("registration-code"),
                                        QStringLiteral("Code that organisation registration must present "
                                                       "(default: a random one, printed at start)."),
                                        QStringLiteral("code"));
    parser.addOption(dataOption);
    parser.addOption(portOption);
    parser.addOption(codeOption);
    parser.process(app);

    if (!parser.isSet(dataOption)) {
        std::fputs("kelmor-sync-server: --data <folder> is required\n", stderr);
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The range is checked before the cast to quint16 below, which would turn 70000 into 4464.
    // Text that is not a number, or a negative one, clears portOk.
    if (!portOk || port > 65535) {
        std::fputs("kelmor-sync-server: --port must be 0..65535\n", stderr);
        return 2;
    }

    kelmor::initDesktopDatabase();
    ServerOptions options;
    options.dataDirectory = QDir(parser.value(dataOption)).absolutePath();
    options.registrationCode = parser.value(codeOption);
    // An empty code would make registerOrganization refuse everyone, so one is drawn at each
    // start: nine digits without a leading zero, from 100000000 to 999999998.
    if (options.registrationCode.isEmpty())
        options.registrationCode = QString::number(QRandomGenerator::system()->bounded(100000000u, 999999999u));
    options.notice = printLine;

    try {
        // Built inside the try block because the API's constructor throws when the data folder
        // cannot be created, and kept alive there until the event loop ends.
        DevSyncServer server(options);
        server.setLogSink(printLine);
        if (server.listenOnLoopback(quint16(port)) == 0) {
            std::fprintf(stderr, "kelmor-sync-server: cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        printLine(QStringLiteral("Kelmor sync server listening on %1 (state in %2)")
                      .arg(server.baseUrl(), options.dataDirectory));
        printLine(QStringLiteral("Organisation registration code: %1").arg(options.registrationCode));
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "kelmor-sync-server: %s\n", error.what());
        return 1;
    }
}
