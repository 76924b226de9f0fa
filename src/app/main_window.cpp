#include "app/main_window.h"

#include "app/app_routes.h"
#include "app/providers.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/router.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_session_gate.h"

#include <QStatusBar>

namespace kelmor {

MainWindow::MainWindow(Providers &providers, QWidget *parent) : QMainWindow(parent), m_providers(providers)
{
    setWindowTitle(QStringLiteral("Kelmor"));
    m_routes =
        new Router(appRouteTable(m_providers), sessionGuard(m_providers.sync.syncSessionGateProvider.read()), this);
    setCentralWidget(m_routes);
    resize(1024, 720);
    // The theme is in force from the first frame: the default until the stored one is read.
    m_themeApplier = new ThemeApplier(m_providers.core.themeModeProvider.read(), this);

    // After a restore the start-up check opens, upgrades and reads the restored data, and
    // the stored language and theme are read again.
    connect(&m_providers.dataMaintenance.restoreServiceProvider.read(), &RestoreService::dataReplaced, this, [this] {
        runDetached(m_providers.core.localeProvider.read().load());
        runDetached(m_providers.core.themeModeProvider.read().load());
        m_routes->go(QStringLiteral("/"));
    });
    connect(&m_providers.sync.credentialStoreProvider.read(), &CredentialStore::persistenceUnavailable, this, [this] {
        statusBar()->showMessage(QStringLiteral("Защищённое хранилище недоступно: вход не сохранится после "
                                                "перезапуска приложения."),
                                 15'000);
    });
}

void MainWindow::start()
{
    m_providers.sync.autoSyncCoordinatorProvider.read().start();
    runDetached(m_providers.core.localeProvider.read().load());
    runDetached(m_providers.core.themeModeProvider.read().load());
    m_routes->go(QStringLiteral("/"));
}

} // namespace kelmor
