#include "app/main_window.h"

#include "app/app_routes.h"
#include "app/providers.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/router.h"
#include "core/widgets/elided_label.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_session_gate.h"

#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace kelmor {

MainWindow::MainWindow(Providers &providers, QWidget *parent) : QMainWindow(parent), m_providers(providers)
{
    setWindowTitle(QStringLiteral("Kelmor"));
    m_routes =
        new Router(appRouteTable(m_providers), sessionGuard(m_providers.sync.syncSessionGateProvider.read()), this);
    setCentralWidget(m_routes);
    // Never larger than the screen it opens on.
    resize(QSize(1024, 720).boundedTo(screen()->availableSize()));
    // The theme is in force from the first frame: the default until the stored one is read.
    m_themeApplier = new ThemeApplier(m_providers.core.themeModeProvider.read(), this);

    // After a restore the start-up check opens, upgrades and reads the restored data, and
    // the stored language and theme are read again.
    connect(&m_providers.dataMaintenance.restoreServiceProvider.read(), &RestoreService::dataReplaced, this, [this] {
        runDetached(m_providers.core.localeProvider.read().load());
        runDetached(m_providers.core.themeModeProvider.read().load());
        m_routes->go(QStringLiteral("/"));
    });
    connect(&m_providers.sync.credentialStoreProvider.read(), &CredentialStore::persistenceUnavailable, this,
            &MainWindow::showCredentialNotice);
}

void MainWindow::showCredentialNotice()
{
    // A label of its own rather than the bar's message, which a narrow window would cut.
    if (!m_credentialNotice) {
        m_credentialNotice = new ElidedLabel(QStringLiteral("Защищённое хранилище недоступно: вход не сохранится "
                                                            "после перезапуска приложения."),
                                             this);
        m_credentialNotice->setObjectName(QStringLiteral("credentialNotice"));
        statusBar()->addWidget(m_credentialNotice, 1);
    }
    statusBar()->show();
    m_credentialNotice->show();
    QTimer::singleShot(15'000, m_credentialNotice, [notice = m_credentialNotice] { notice->hide(); });
}

void MainWindow::start()
{
    m_providers.sync.autoSyncCoordinatorProvider.read().start();
    runDetached(m_providers.core.localeProvider.read().load());
    runDetached(m_providers.core.themeModeProvider.read().load());
    m_routes->go(QStringLiteral("/"));
}

} // namespace kelmor
