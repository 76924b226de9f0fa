// The readiness screen through the application's router on a real database and data
// root: the ring, the cards, retry from the keyboard, and only the last run shown.

#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/document_screen_fixture.h"
#include "features/pdf/data/pdf_fonts.h"
#include "features/pilot/presentation/pilot_readiness_screen.h"
#include "support/detached_work.h"
#include "support/state_recorder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kelmor;

namespace {

struct ReadinessScreenFixture : test::DocumentScreenFixture {
    ReadinessScreenFixture()
    {
        RouteTable table = appRouteTable(providers);
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
    }
    void showAt(int width)
    {
        router->resize(width, 720);
        router->show();
        router->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(router.get()));
    }
    PilotReadinessScreen *open()
    {
        router->go(QStringLiteral("/settings/pilot-readiness"));
        return shown<PilotReadinessScreen>();
    }
    static QStringList texts(QWidget *screen, const QString &name)
    {
        QStringList found;
        for (QLabel *label : screen->findChildren<QLabel *>(name))
            found.append(label->text());
        return found;
    }
    static bool checkOk(const PilotReadinessScreen *screen, const QString &key)
    {
        for (const PilotReadinessCheck &check : screen->shownChecks()) {
            if (check.key == key)
                return check.ok;
        }
        return false;
    }
};

QString tableText(const char *key)
{
    return AppLocalizations::text(QLatin1String(key));
}

} // namespace

class TestPilotReadinessScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardsThenRetryFromTheKeyboard();
    void onlyTheRunStartedLastIsShown();
};

void TestPilotReadinessScreen::cardsThenRetryFromTheKeyboard()
{
    ReadinessScreenFixture f;
    f.showAt(400);
    PilotReadinessScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), tableText("pilot_readiness"));
    QCOMPARE(screen->appBar()->fallbackRoute(), QStringLiteral("/dashboard"));
    // The ring turns until the first answer.
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("pilotReadinessLoading"))->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(screen->shownChecks().size(), 8, f.kWaitMs);
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("pilotReadinessList"))->isVisible());

    QStringList titles;
    for (const char *key : {"app_launch", "database_available", "storage_available", "camera_available",
                            "gallery_available", "pdf_generation_available", "share_available", "backup_available"})
        titles.append(tableText(key));
    QCOMPARE(ReadinessScreenFixture::texts(screen, "pilotReadinessTitle"), titles);
    // Hints only under the failed checks: camera and gallery on the desktop.
    QCOMPARE(ReadinessScreenFixture::texts(screen, "pilotReadinessHint"),
             (QStringList{tableText("checkDevicePermissions"), tableText("checkDevicePermissions")}));
    for (QLabel *hint : screen->findChildren<QLabel *>(QStringLiteral("pilotReadinessHint"))) {
        QVERIFY(hint->wordWrap());
        QVERIFY(hint->geometry().right() <= screen->width());
    }

    // Tab reaches retry, Return starts a run; the cards stay while it runs.
    for (int i = 0; i < 10 && !screen->retryButton()->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen, Qt::Key_Tab);
    QVERIFY(screen->retryButton()->hasFocus());
    test::StateRecorder<QString> states(screen, &PilotReadinessScreen::runningChanged, [screen] {
        return QStringLiteral("%1, %2 cards")
            .arg(screen->isRunning() ? "running" : "idle")
            .arg(screen->findChildren<QWidget *>(QStringLiteral("pilotReadinessCard")).size());
    });
    QTest::keyClick(screen->retryButton(), Qt::Key_Return);
    QCOMPARE(screen->runsStarted(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"running, 8 cards", "idle, 8 cards"}), f.kWaitMs);
    QCOMPARE(screen->shownChecks().size(), 8);
    QVERIFY(screen->retryButton()->hasFocus());

    // Esc leads back to the dashboard when nothing was before.
    QTest::keyClick(screen->retryButton(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), f.kWaitMs);
}

void TestPilotReadinessScreen::onlyTheRunStartedLastIsShown()
{
    ReadinessScreenFixture f;
    f.showAt(900);
    // The first run reads fonts without the bold face, the second the application's own;
    // both wait for the backup until the lock is let go, then finish in any order.
    QTemporaryDir fonts;
    QVERIFY(QFile::copy(PdfFonts::regularAsset(), fonts.filePath("KelmorSans.ttf")));
    PilotReadinessService &service = f.providers.pilot.pilotReadinessServiceProvider.read();
    AsyncLock &backups = f.providers.dataMaintenance.backupServiceProvider.read().exclusive();
    test::await(backups.lock());
    service.setFontFolder(fonts.path());
    PilotReadinessScreen *screen = f.open();
    QSignalSpy shown(screen, &PilotReadinessScreen::checksShown);
    service.setFontFolder(QLatin1String(PdfFonts::kAssetFolder));
    screen->retryButton()->click();
    QCOMPARE(screen->runsStarted(), 2);
    backups.unlock();

    QTRY_VERIFY_WITH_TIMEOUT(!screen->isRunning(), f.kWaitMs);
    // Both trial backups are written and gone: the first run has answered too.
    QTRY_VERIFY_WITH_TIMEOUT(!backups.isLocked(), f.kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(QDir(f.root.filePath("backups")).isEmpty(QDir::Files | QDir::Hidden), f.kWaitMs);
    QVERIFY(ReadinessScreenFixture::checkOk(screen, "pdf_generation_available"));
    QVERIFY(ReadinessScreenFixture::checkOk(screen, "backup_available"));
    // The first run's answer was never shown, whichever came first: both runs have ended.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(shown.count(), 1);
}

QTEST_MAIN(TestPilotReadinessScreen)
#include "test_pilot_readiness_screen.moc"
