#include "app/app_repositories.h"
#include "app/kelmor_application.h"
#include "app/main_window.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/diagnostics/crash_reporter.h"
#include "core/common/off_loop.h"
#include "core/diagnostics/detached_task.h"
#include "core/storage/app_paths.h"
#include "features/data_maintenance/application/restore_folder.h"

int main(int argc, char *argv[])
{
    // Exceptions that escape an event handler or a slot reach the crash reporter through
    // the application's notify ("toolkit"); detached coroutines report through
    // runDetached ("zone"); terminate and fatal messages through the crash hooks ("platform").
    kelmor::KelmorApplication app(argc, argv);
    kelmor::KelmorApplication::setApplicationName(QStringLiteral("Kelmor"));
    kelmor::KelmorApplication::setApplicationVersion(QStringLiteral(KELMOR_VERSION));

    kelmor::initDesktopDatabase();
    kelmor::AppPaths::init();
    kelmor::AppDatabase database;
    kelmor::AppRepositories repositories(database);

    kelmor::CrashReporter crashReporter(repositories.errorLog());
    kelmor::CrashReporter::setActive(&crashReporter);
    kelmor::installCrashHooks(crashReporter);
    // A restore killed on its way left its unpacked copy in the temporary folder.
    kelmor::runDetached(kelmor::runOffLoop(kelmor::removeStaleRestoreFolders));

    kelmor::Providers providers(repositories);
    kelmor::MainWindow window(providers);
    window.show();
    window.start();
    return app.exec();
}
