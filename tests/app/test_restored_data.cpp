// A device of a company restores a backup made before another device's work reached the
// server: the application's window, started as main() starts it, on the development
// server. What the dashboard and the sync screen say of the restored data, and the run
// that brings them up to date.

#include "app/main_window.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/connectivity_source.h"
#include "core/routing/router.h"
#include "core/widgets/elided_label.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/sync_status_banner.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/presentation/sync_settings_screen.h"
#include "features/sync/presentation/sync_status_card.h"
#include "support/company_devices.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;
using devserver::RequestGate;
using devserver::ScriptedReply;

namespace {

constexpr int kWait = 20'000;
const QString kLaterPhone = QStringLiteral("+7 812 555-01-02");

// The dashboard the window shows once its figures have landed, null until then.
DashboardScreen *shownDashboard(MainWindow &window)
{
    if (window.routes().currentLocation() != QLatin1String("/dashboard"))
        return nullptr;
    QWidget *shown = window.routes().currentScreen();
    auto *dashboard = shown ? shown->findChild<DashboardScreen *>() : nullptr;
    return dashboard && dashboard->syncBanner()->isVisible() ? dashboard : nullptr;
}

// The banner's two lines, as shown, and whether either is cut.
QStringList bannerLines(DashboardScreen *dashboard)
{
    SyncStatusBanner *banner = dashboard->syncBanner();
    QStringList lines{banner->text()};
    if (!banner->waitingText().isEmpty())
        lines.append(banner->waitingText());
    return lines;
}

bool bannerWhole(DashboardScreen *dashboard)
{
    for (const ElidedLabel *label : dashboard->syncBanner()->findChildren<ElidedLabel *>())
        if (label->isVisible() && label->isElided())
            return false;
    return true;
}

SyncSettingsScreen *openSyncScreen(MainWindow &window)
{
    window.routes().go(QStringLiteral("/settings/sync"));
    auto *screen = qobject_cast<SyncSettingsScreen *>(window.routes().currentScreen());
    if (!screen || !QTest::qWaitFor([screen] { return screen->body() != SyncSettingsScreen::Body::Loading; }, kWait))
        return nullptr;
    return screen;
}

} // namespace

class TestRestoredData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<SyncTrigger>(); }
    void init() { AppLocalizations::setCurrentLocale(QStringLiteral("ru")); }
    void restoredDataAreBroughtUpToDate_data();
    void restoredDataAreBroughtUpToDate();
};

void TestRestoredData::restoredDataAreBroughtUpToDate_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("width");
    // The restore starts a run by itself; the screens tell no earlier run meanwhile.
    QTest::newRow("automatic, 400") << false << 400;
    // No run starts by itself: the screens say the data must be brought up to date, and
    // the user's run does it.
    QTest::newRow("manual, 1400") << true << 1400;
}

void TestRestoredData::restoredDataAreBroughtUpToDate()
{
    QFETCH(bool, manual);
    QFETCH(int, width);
    test::Organisation o;
    test::CompanyDevice &device = o.engineer;
    auto connectivity = std::make_unique<ConnectivitySource>();
    connectivity->report({ConnectionKind::Ethernet});
    device.app.providers.core.connectivityProvider.overrideWith(std::move(connectivity));
    o.bothOnTheCompany();
    device.use();
    if (manual)
        test::await(device.store().setSyncMode(SyncMode::Manual));
    const BackupResult backup = test::await(device.app.repositories.backup().createBackup());

    // After the backup the administrator's device makes a document and gives the company a
    // phone, and this device receives both.
    const QString later = o.admin.newDocument();
    o.admin.editPhone(o.orgRow, kLaterPhone);
    o.admin.sync();
    device.sync();
    const QString laterCount = QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = ? AND deleted_at IS NULL");
    const QString phoneOf = QStringLiteral("SELECT phone FROM companies WHERE id = ?");
    QCOMPARE(test::await(device.app.db.run([&](SqlConnection &c) { return c.scalar(laterCount, {later}); })).toInt(), 1);

    // The window as main() starts it, on the dashboard: all is synchronised, and it is so.
    device.use();
    MainWindow window(device.app.providers);
    window.resize(width, 900);
    window.show();
    window.start();
    DashboardScreen *dashboard = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dashboard = shownDashboard(window)), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(dashboard->syncBanner()->text(), l10n("syncAllSynced"), kWait);

    // A run that starts now waits at the server until the screens have been read.
    auto gate = std::make_shared<RequestGate>();
    ScriptedReply held;
    held.gate = gate;
    o.server.script("POST", QStringLiteral("/sync/pull"), held);
    o.server.clearRequests();
    AutoSyncCoordinator &coordinator = device.app.providers.sync.autoSyncCoordinatorProvider.read();
    QSignalSpy decided(&coordinator, &AutoSyncCoordinator::triggered);
    test::await(device.app.providers.dataMaintenance.restoreServiceProvider.read().restore(backup.path));

    // The restored data lack the later document and phone until a run brings them.
    QCOMPARE(test::await(device.app.db.run([&](SqlConnection &c) { return c.scalar(laterCount, {later}); })).toInt(), 0);
    QVERIFY(test::await(device.app.db.run([&](SqlConnection &c) { return c.scalar(phoneOf, {o.orgRow}); })).toString() !=
            kLaterPhone);
    // The window starts over on them: the dashboard says they were restored and need a run,
    // whole, and never that all is synchronised.
    QTRY_VERIFY_WITH_TIMEOUT((dashboard = shownDashboard(window)), kWait);
    const QStringList restoredLines{l10n("syncRestoredHeadline"), l10n("syncRestoredNeedsRun")};
    QTRY_COMPARE_WITH_TIMEOUT(bannerLines(dashboard), restoredLines, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(bannerWhole(dashboard), kWait);

    // The restore asked for a run once, and got one unless the mode is manual.
    const auto restoreDecisions = [&decided] {
        QList<bool> started;
        for (const QList<QVariant> &call : decided)
            if (call.at(0).value<SyncTrigger>() == SyncTrigger::DataRestored)
                started.append(call.at(1).toBool());
        return started;
    };
    QTRY_COMPARE_WITH_TIMEOUT(restoreDecisions(), QList<bool>{!manual}, kWait);
    SyncController &controller = device.controller();
    if (!manual) {
        // The run the restore started waits at the pull.
        QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), kWait);
        QCOMPARE(controller.state().phase, SyncPhase::Syncing);
    }

    // The sync screen tells no run of the data before the restore either.
    SyncSettingsScreen *screen = openSyncScreen(window);
    QVERIFY(screen);
    SyncStatusCard *card = screen->statusCard();
    QTRY_COMPARE_WITH_TIMEOUT(card->shownLines(), manual ? QStringList{l10n("syncRestoredBehind")}
                                                         : QStringList{QStringLiteral("Синхронизация…")},
                              kWait);

    QSignalSpy finished(&controller, &SyncController::visibleRunFinished);
    if (manual) {
        // No run went by itself; the user's brings the data up to date.
        QVERIFY(!gate->holding());
        QVERIFY(o.server.requestsTo(QStringLiteral("/sync/pull")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(card->syncButton()->isEnabled(), kWait);
        card->syncButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), kWait);
    }
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
    QCOMPARE(controller.state().lastRun, SyncRunOutcome::Succeeded);
    QTRY_VERIFY_WITH_TIMEOUT(card->shownLines().value(0).startsWith(QStringLiteral("Отправлено ")), kWait);

    // The run brought what was made after the backup, and now all is synchronised.
    QCOMPARE(test::await(device.app.db.run([&](SqlConnection &c) { return c.scalar(laterCount, {later}); })).toInt(), 1);
    QCOMPARE(test::await(device.app.db.run([&](SqlConnection &c) { return c.scalar(phoneOf, {o.orgRow}); })).toString(),
             kLaterPhone);
    window.routes().go(QStringLiteral("/dashboard"));
    QTRY_VERIFY_WITH_TIMEOUT((dashboard = shownDashboard(window)), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(bannerLines(dashboard), QStringList{l10n("syncAllSynced")}, kWait);
    QVERIFY(device.app.settle());
}

QTEST_MAIN(TestRestoredData)
#include "test_restored_data.moc"
