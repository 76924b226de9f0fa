#include "app/main_window.h"

#include "app/providers.h"
#include "core/diagnostics/detached_task.h"
#include "app/account_routes.h"
#include "app/app_routes.h"
#include "app/company_routes.h"
#include "app/directory_routes.h"
#include "app/document_routes.h"
#include "app/excel_routes.h"
#include "app/home_routes.h"
#include "app/readiness_routes.h"
#include "app/tester_routes.h"
#include "core/routing/router.h"
#include "core/theme/theme_applier.h"
#include "features/security/splash_screen.h"
#include "features/security/startup_error_screen.h"

#include <QStatusBar>

namespace kelmor {

MainWindow::MainWindow(Providers &providers, QWidget *parent) : QMainWindow(parent), m_providers(providers)
{
    setWindowTitle(QStringLiteral("Kelmor"));
    RouteTable table = appRouteTable();
    table.setFactory(QStringLiteral("/"), [this](const RouteMatch &, Navigator &navigator) {
        return new SplashScreen(m_providers, navigator);
    });
    table.setFactory(QStringLiteral("/startup-error"), [this](const RouteMatch &match, Navigator &navigator) {
        return new StartupErrorScreen(match.queryValue(QStringLiteral("code")), m_providers.appDatabase(), navigator);
    });
    addDocumentScreens(table, m_providers);
    addAccountScreens(table, m_providers);
    addDirectoryScreens(table, m_providers);
    addCompanyScreens(table, m_providers);
    addExcelScreens(table, m_providers);
    addReadinessScreen(table, m_providers);
    addTesterScreens(table, m_providers);
    addHomeShell(table, m_providers);
    m_routes = new Router(std::move(table), sessionGuard(m_providers.syncSessionGateProvider.read()), this);
    setCentralWidget(m_routes);
    resize(1024, 720);
    // The theme is in force from the first frame: the default until the stored one is read.
    m_themeApplier = new ThemeApplier(m_providers.themeModeProvider.read(), this);

    // After a restore the start-up check opens, upgrades and reads the restored data, and
    // the stored language and theme are read again.
    connect(&m_providers.restoreService(), &RestoreService::dataReplaced, this, [this] {
        runDetached(m_providers.localeProvider.read().load());
        runDetached(m_providers.themeModeProvider.read().load());
        m_routes->go(QStringLiteral("/"));
    });
    connect(&m_providers.credentialStoreProvider.read(), &CredentialStore::persistenceUnavailable, this, [this] {
        statusBar()->showMessage(QStringLiteral("Защищённое хранилище недоступно: вход не сохранится после "
                                                "перезапуска приложения."),
                                 15'000);
    });
}

void MainWindow::start()
{
    m_providers.autoSyncCoordinatorProvider.read().start();
    runDetached(m_providers.localeProvider.read().load());
    runDetached(m_providers.themeModeProvider.read().load());
    m_routes->go(QStringLiteral("/"));
}

} // namespace kelmor
