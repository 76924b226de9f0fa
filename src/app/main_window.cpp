#include "app/main_window.h"

#include "app/app_routes.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/router.h"
#include "core/routing/unsaved_work.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/elided_label.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_session_gate.h"

#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <vector>

namespace kelmor {

struct WindowCloseSteps {
    // The screens' own writes, then whatever writes are queued on the database (a save a
    // pause in typing started), before the window goes.
    static QCoro::Task<> saveThenClose(QPointer<MainWindow> window)
    {
        if (!window)
            co_return;
        AppDatabase *database = &window->m_providers.core.appDatabaseProvider.read();
        // Every write is started before the first await, the top screen's first, so that no
        // screen can go in between; then each is awaited.
        std::vector<QCoro::Task<>> writes;
        const QList<QWidget *> screens = window->m_routes->screens();
        for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen)
            for (UnsavedWork *work : unsavedWorkIn(*screen))
                writes.push_back(work->saveBeforeClose());
        for (QCoro::Task<> &write : writes) {
            // A screen reports its own failed write; the window goes all the same.
            try {
                co_await std::move(write);
            } catch (...) {
            }
        }
        if (database->isOpen()) {
            try {
                auto queued = database->run([](SqlConnection &) {});
                co_await std::move(queued);
            } catch (...) {
                // A database that fails now keeps nothing more by holding the window.
            }
        }
        if (!window)
            co_return;
        window->m_readyToClose = true;
        // Queued: a close asked for from inside the ignored close would be refused.
        QTimer::singleShot(0, window.data(), [window] { window->close(); });
    }
};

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

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_readyToClose) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (m_preparingClose)
        return;
    m_preparingClose = true;
    bool edits = false;
    for (QWidget *screen : m_routes->screens())
        for (const UnsavedWork *work : unsavedWorkIn(screen))
            edits = edits || work->hasUnsavedEdits();
    const QPointer<MainWindow> self(this);
    leaveOrAskToDiscard(
        this, edits, QStringLiteral("discardEditsQuestion"),
        [self] { runDetached(WindowCloseSteps::saveThenClose(self)); },
        [self] {
            if (self)
                self->m_preparingClose = false;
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
