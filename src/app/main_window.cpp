#include "app/main_window.h"

#include "app/placeholder_screen.h"
#include "app/providers.h"
#include "app/route_host.h"
#include "core/diagnostics/detached_task.h"
#include "core/theme/theme_applier.h"
#include "features/security/auth_session_redirect.h"
#include "features/security/splash_screen.h"
#include "features/security/startup_error_screen.h"

#include <QStatusBar>

namespace kelmor {

MainWindow::MainWindow(Providers &providers, QWidget *parent) : QMainWindow(parent), m_providers(providers)
{
    setWindowTitle(QStringLiteral("Kelmor"));
    SyncSessionGate &gate = m_providers.syncSessionGateProvider.read();
    m_routes = new RouteHost(
        [this](const RouteLocation &location, Navigator &navigator) { return createScreen(location, navigator); },
        [&gate](const QString &path) { return authSessionRedirect(path, gate.mustChangePassword(), gate.hasSession()); },
        this);
    setCentralWidget(m_routes);
    resize(1024, 720);
    // The theme is in force from the first frame: the default until the stored one is read.
    m_themeApplier = new ThemeApplier(m_providers.themeModeProvider.read(), this);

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

QWidget *MainWindow::createScreen(const RouteLocation &location, Navigator &navigator)
{
    if (location.path == QLatin1String("/"))
        return new SplashScreen(m_providers, navigator);
    if (location.path == QLatin1String("/startup-error"))
        return new StartupErrorScreen(location.queryValue(QStringLiteral("code")), m_providers, navigator);
    return new PlaceholderScreen(location.path);
}

} // namespace kelmor
