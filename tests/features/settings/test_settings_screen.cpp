/*
 * Drives the settings screen as a user would, through taps, keys and clicks, and checks what comes
 * out: routes, messages, shared files, stored settings, database rows and the error journal. The
 * tests that need a screen build a Fixture, which swaps the share sink and the backup file dialog
 * for test doubles before it builds the router, then open the screen as a page or as the home
 * shell's tab. Actions run asynchronously, so a test starts one, waits for the busy flag or the
 * detached tasks, and then compares. Locale, theme and clipboard belong to the whole process and
 * outlive a Fixture, so tests set or restore them themselves.
 */
#include "app/app_routes.h"
#include "app/main_window.h"
#include "core/common/display_text.h"
#include "core/common/local_time.h"
#include "core/navigation/home_shell.h"
#include "core/navigation/nav_button.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_list_row.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/stat_row.h"
#include "features/directories/directory_screen_fixture.h"
#include "features/settings/application/settings_texts.h"
#include "features/settings/presentation/backup_file_picker.h"
#include "features/settings/presentation/settings_rows.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/detached_work.h"
#include "support/recording_opener.h"
#include "support/recording_share_sink.h"
#include "support/scoped_language.h"
#include "support/shown_messages.h"
#include "support/state_recorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <stdexcept>

using namespace kelmor;

namespace {

// The limit given to the qWaitFor and QTRY_..._WITH_TIMEOUT waits below. A wait ends as soon as
// its condition holds, so a passing test does not spend it.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// The archive the restore's file dialog answers: none while empty.
class ChosenBackup : public BackupFilePicker {
public:
    // Set it before the restore row is tapped. An empty path stands for a dialog closed without a
    // choice.
    QString path;
    // Tells whether the dialog was reached at all: a busy screen must leave it at 0, a restore
    // that was started brings it to 1.
    int asked = 0;
    QCoro::Task<std::optional<QString>> pickBackup() override
    {
        // Counted before the path is looked at, so a dialog that ends without a choice counts too.
        ++asked;
        if (path.isEmpty())
            co_return std::nullopt;
        co_return std::optional<QString>(path);
    }
};

// A share whose platform call fails. (A folder that does not open is no failure: the
// path is on the clipboard and the screen says so.)
class FailingShareSink : public ShareSink {
public:
    QCoro::Task<ShareOutcome> share(SharedFile) override
    {
        // This text must turn up as the journal entry's technical message;
        // aFailedShareFailsTheBackup compares it word for word.
        throw std::runtime_error("The file could not be handed over");
        // Never reached, yet needed: the co_return makes the function a coroutine, so the
        // exception is kept in the task and thrown again where the task is awaited. Without it,
        // share() would throw at the call itself, before there is a task.
        co_return ShareOutcome{};
    }
};

// How the shared files go: recorded; a platform call that fails; the desktop's own
// sink on a machine without a file manager (the folder does not open).
enum class Sharing { Recorded, Failing, NoFileManager };

// Replaces the providers' share sink and file picker first and builds the router afterwards, so
// the screens it opens find the doubles. The three pointers below only observe; the objects are
// handed over to others.
struct Fixture : test::DirectoryScreenFixture {
    // Set only with Sharing::Recorded and null otherwise, so tests using the other two kinds must
    // not touch it.
    test::RecordingShareSink *shares = nullptr;
    // Set only with Sharing::NoFileManager. It records the folders the sink tried to open.
    test::RecordingOpener *opener = nullptr;
    // Set for every kind of sharing, so a restore can be steered in any test.
    ChosenBackup *picker = nullptr;

    explicit Fixture(Sharing sharing = Sharing::Recorded)
    {
        if (sharing == Sharing::Failing) {
            providers.core.shareSinkProvider.overrideWith(std::make_unique<FailingShareSink>());
        } else if (sharing == Sharing::NoFileManager) {
            opener = test::shareWithoutFileManager(providers.core);
        } else {
            auto sink = std::make_unique<test::RecordingShareSink>();
            // Taken before the move below, which leaves the unique_ptr empty.
            shares = sink.get();
            providers.core.shareSinkProvider.overrideWith(std::move(sink));
        }
        auto chooser = std::make_unique<ChosenBackup>();
        // Kept for the same reason as the sink's pointer: the tests go on setting the path and
        // reading the count after the provider has taken the object.
        picker = chooser.get();
        providers.settings.backupFilePickerProvider.overrideWith(std::move(chooser));
        // The application's route table: each row opens its screen.
        RouteTable table = appRouteTable(providers);
        // The redirect is left default-constructed, so a test reaches a route by naming it, signed
        // in or not.
        router = std::make_unique<Router>(std::move(table), Router::Redirect{});
        router->resize(900, 720);
    }

    // Stores a session as a sign-in would (address, token, e-mail) and lets the gate know.
    void signIn(const QString &email)
    {
        // Call this before opening the screen: openPage() and openTab() return once the account
        // record is read, and the account card is compared straight after.
        SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
        test::await(store.setBaseUrl(providers.core.serviceBaseUrl()));
        test::await(store.setAccessToken(QStringLiteral("token-1")));
        test::await(store.setAccountEmail(email));
        // Comes last, when address, token and e-mail are all stored, because the gate is refreshed
        // from that store.
        test::await(providers.sync.syncSessionGateProvider.read().refresh(store));
    }

    // "/settings" as a page, once it has read the account record.
    SettingsScreen *openPage(int width = 900, int height = 900)
    {
        // The result is null when the screen does not appear or its account record is not read in
        // time, so callers check it before use. Reached with go(), the page has nothing beneath it
        // to pop to.
        showWindow(width, height);
        router->go(QStringLiteral("/settings"));
        return settled(shown<SettingsScreen>());
    }

    // The home shell's settings tab.
    SettingsScreen *openTab()
    {
        showWindow();
        router->go(QStringLiteral("/dashboard?tab=settings"));
        auto *shell = shown<HomeShell>();
        // A missing shell or a tab of another type becomes null here, and settled() passes the
        // null on to the caller's check.
        return settled(shell ? qobject_cast<SettingsScreen *>(shell->tabScreen(NavTab::Settings)) : nullptr);
    }

    // Static and free of the fixture's router, so that the restart test can use it on a screen
    // inside a MainWindow. Null in gives null out, which lets the openers hand over a lookup
    // unchecked.
    static SettingsScreen *settled(SettingsScreen *screen)
    {
        if (!screen || !QTest::qWaitFor([screen] { return screen->isAccountRead(); }, kWait))
            return nullptr;
        return screen;
    }

    // A screen that has not become busy yet counts as idle too, so call this after the tap or the
    // confirmed dialog that starts the action. After a cancelled dialog it would prove nothing;
    // those tests wait for the detached tasks instead.
    static bool waitIdle(SettingsScreen *screen)
    {
        return QTest::qWaitFor([screen] { return !screen->isBusy(); }, kWait);
    }

    // Keeps the entries written under the name SettingsScreen, so whatever other parts of the
    // application log does not disturb the counts. An empty list is how tests show that an action
    // did not fail.
    QList<ErrorLogEntry> settingsJournal()
    {
        QList<ErrorLogEntry> entries;
        for (const ErrorLogEntry &entry : test::await(repositories.errorLog().list()))
            if (entry.screen == QStringLiteral("SettingsScreen"))
                entries.append(entry);
        return entries;
    }

    // The restore tests add a client after the backup was made: 1 means the current data is still
    // there, 0 that the backup has replaced it.
    qint64 clientCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toLongLong(); }
};

// Every control a user could act on while an action runs.
QList<QWidget *> controls(SettingsScreen *screen)
{
    // Rows without an action, such as the account e-mail, are left out, since they are not
    // controls. The segments of both selectors are added by hand because they are not rows.
    QList<QWidget *> all;
    for (SettingsActionTile *row : screen->findChildren<SettingsActionTile *>())
        if (row->hasAction())
            all.append(row);
    for (QAbstractButton *segment : screen->languageSelector()->segments() + screen->themeSelector()->segments())
        all.append(segment);
    return all;
}

} // namespace

// Qt Test runs these slots in order, and a slot ending in _data fills the table its namesake runs
// over, once per line. Tests with a screen make their own Fixture, so database, router and doubles
// start fresh for each line.
class TestSettingsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The light theme is the common starting point. Tests that turn dark put light back at their
    // end, as this runs only once for the whole class.
    void initTestCase() { ThemeApplier::apply(AppTheme::light()); }
    // Runs before each test and each line of its data. The expected texts are mostly Russian
    // literals, so a language left over from an earlier test would break them.
    void init() { AppLocalizations::setCurrentLocale(QStringLiteral("ru")); }

    void statusLine_data();
    void statusLine();
    void statusLineFollowsTheController();
    void rowsOpenTheirScreens_data();
    void rowsOpenTheirScreens();
    void backArrowOnlyOnThePage();
    void backupIsToldAndShared();
    void aFailedShareFailsTheBackup();
    void aFolderThatDoesNotOpenIsToldWithThePath_data();
    void aFolderThatDoesNotOpenIsToldWithThePath();
    void demoDataTwiceChangesNothing();
    void demoDataShowsOnTheOtherTabs();
    void diagnosticsAreExportedAndShared();
    void failuresAreJournalledByOperation_data();
    void failuresAreJournalledByOperation();
    void restoreStopsBeforeItRuns_data();
    void restoreStopsBeforeItRuns();
    void restoreOfNoBackupIsJournalled();
    void restoreBringsTheBackupBackAcrossTheRestart();
    void busyIgnoresEveryControlAndTheOtherInstanceWaits();
    void theListStaysWhereItWasWhileAnActionRuns_data();
    void theListStaysWhereItWasWhileAnActionRuns();
    void languageSwitchesTheWholeWindow();
    void darkThemeIsStoredAndApplied();
    void accountCard_data();
    void accountCard();
    void signOutLandsOnWelcome();
    void keyboardWalksTheCardsInOrder();
    void textsElideAtTheNarrowestWidth();
    void longRowTextsTakeASecondLine_data();
    void longRowTextsTakeASecondLine();
};

// Ages are cut down to whole units, not rounded: 90 s gives 1 minute, 3599 s gives 59 minutes and
// not an hour, 50 h gives 2 days. Under a minute the line says "just now".
void TestSettingsScreen::statusLine_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<qint64>("secondsAgo"); // -1: never synchronised
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    // The phase travels through the table as an int and is cast back in statusLine(), which spares
    // the enum a metatype declaration.
    const int idle = int(SyncPhase::Idle);
    QTest::newRow("30 s") << idle << qint64(30) << QString() << QStringLiteral("Обновлено только что");
    QTest::newRow("90 s") << idle << qint64(90) << QString() << QStringLiteral("Обновлено 1 мин назад");
    QTest::newRow("59 min 59 s") << idle << qint64(3599) << QString() << QStringLiteral("Обновлено 59 мин назад");
    QTest::newRow("3 h") << idle << qint64(3 * 3600) << QString() << QStringLiteral("Обновлено 3 ч назад");
    QTest::newRow("50 h") << idle << qint64(50 * 3600) << QString() << QStringLiteral("Обновлено 2 дн назад");
    // An age of -120 s puts the last synchronisation two minutes after "now", as with a clock that
    // was set back. The line must not show a negative age.
    QTest::newRow("ahead of this clock") << idle << qint64(-120) << QString()
                                         << QStringLiteral("Обновлено только что");
    QTest::newRow("never") << idle << qint64(-1) << QString() << QStringLiteral("Ещё не синхронизировано");
    // The age of 90 s is given here and in the two error cases to show that the phase outranks it:
    // "1 minute ago" must not appear.
    QTest::newRow("syncing") << int(SyncPhase::Syncing) << qint64(90) << QString()
                             << QStringLiteral("Синхронизация…");
    QTest::newRow("error without text") << int(SyncPhase::Error) << qint64(90) << QString()
                                        << QStringLiteral("Ошибка синхронизации");
    QTest::newRow("error with text") << int(SyncPhase::Error) << qint64(90) << QStringLiteral("Сервер недоступен")
                                     << QStringLiteral("Сервер недоступен");
}

void TestSettingsScreen::statusLine()
{
    QFETCH(int, phase);
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, error);
    QFETCH(QString, shown);
    // A fixed moment is passed as "now", so the ages are exact and do not depend on how long the
    // test takes.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    SyncState state;
    state.phase = SyncPhase(phase);
    // -1 leaves lastSyncedAt unset. Other ages are subtracted: 90 gives 11:58:30, and -120 gives
    // 12:02:00.
    if (secondsAgo != -1)
        state.lastSyncedAt = now.addSecs(-secondsAgo);
    // Only a null string leaves the error unset; an empty but non-null one would be stored as an
    // error with no text.
    if (!error.isNull())
        state.error = error;
    QCOMPARE(settingsSyncStatusLine(state, now), shown);
}

void TestSettingsScreen::statusLineFollowsTheController()
{
    Fixture f;
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    SettingsActionTile *row = screen->row(QStringLiteral("sync"));
    QCOMPARE(row->titleLabel()->text(), QStringLiteral("Синхронизация с сервером"));
    // Read before any run has been started, so this is the text for a state without a last
    // synchronisation.
    QCOMPARE(row->subtitleLabel()->text(), QStringLiteral("Ещё не синхронизировано"));
    // A run that fails (nobody is signed in) leaves its message in the state.
    QSignalSpy changes(&f.providers.sync.syncControllerProvider.read(), &SyncController::stateChanged);
    f.providers.sync.syncControllerProvider.read().syncNow();
    QTRY_VERIFY_WITH_TIMEOUT(f.providers.sync.syncControllerProvider.read().state().phase == SyncPhase::Error, kWait);
    QVERIFY(!changes.isEmpty());
    // Compared without another wait: the row has to have taken the message by the time the Error
    // phase is seen. The text comes from the state itself, so the test does not depend on its
    // wording.
    QCOMPARE(row->subtitleLabel()->text(), *f.providers.sync.syncControllerProvider.read().state().error);
}

void TestSettingsScreen::rowsOpenTheirScreens_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    // Each screen is built in both themes: the dark palette reaches a screen while its
    // constructor is still polishing it.
    const struct {
        // "name" only labels the line in the test's output, "row" is the key given to
        // SettingsScreen::row(), and "screen" is the object name the opened screen must carry.
        const char *name, *row, *route, *screen;
    } rows[] = {
        {"sync", "sync", "/settings/sync", "SyncSettingsScreen"},
        {"local sync", "localSync", "/settings/local-sync", "LocalSyncScreen"},
        {"review", "review", "/review", "ReviewQueueScreen"},
        {"status", "appStatus", "/settings/status", "AppStatusScreen"},
        {"error log", "errorLog", "/settings/error-log", "ErrorLogScreen"},
        {"readiness", "pilotReadiness", "/settings/pilot-readiness", "PilotReadinessScreen"},
        {"about", "about", "/settings/about", "AboutAppScreen"},
        {"tester info", "testerInfo", "/settings/tester-info", "TesterInfoScreen"},
        {"feedback", "feedback", "/settings/feedback", "FeedbackScreen"},
        {"scenario", "testScenario", "/settings/test-scenario", "TestScenarioScreen"},
        {"rating", "testRating", "/settings/test-rating", "TestRatingScreen"},
        {"known issues", "knownIssues", "/settings/known-issues", "KnownIssuesScreen"},
        {"excel hub", "importExport", "/excel", "ImportExportScreen"},
    };
    // 13 rows in two themes make 26 runs. The suffix keeps their names apart, as in "sync" and
    // "sync dark".
    for (bool dark : {false, true}) {
        for (const auto &row : rows) {
            QTest::addRow("%s%s", row.name, dark ? " dark" : "")
                << QString::fromLatin1(row.row) << QString::fromLatin1(row.route) << QString::fromLatin1(row.screen) << dark;
        }
    }
}

void TestSettingsScreen::rowsOpenTheirScreens()
{
    QFETCH(QString, row);
    QFETCH(QString, route);
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    Fixture f;
    // The dark theme is chosen while the application runs, as the settings screen does.
    ThemeApplier applier(f.providers.core.themeModeProvider.read());
    // The applier above already exists when the mode changes, and no screen does yet, so the
    // settings tab and the screen it opens are both constructed under the dark theme.
    if (dark)
        f.providers.core.themeModeProvider.read().setMode(ThemeMode::Dark);
    // A guard rather than a last line, because a failed QCOMPARE returns from the test early and
    // the dark theme would stay on for the tests that follow.
    const auto restoreLight = qScopeGuard([] { ThemeApplier::apply(AppTheme::light()); });
    // From the tab: the row pushes, so back returns to the settings.
    SettingsScreen *settings = f.openTab();
    QVERIFY(settings);
    settings->row(row)->tap();
    // No wait: the tap has to change the location before it returns.
    QCOMPARE(f.router->currentLocation(), route);
    QWidget *opened = f.router->currentScreen();
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), screen);
    QVERIFY(f.router->canPop());
    f.router->pop();
    // The query must survive the trip. A location of plain "/dashboard" would mean that the
    // settings tab had been lost on the way back.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard?tab=settings"));
}

void TestSettingsScreen::backArrowOnlyOnThePage()
{
    Fixture f;
    SettingsScreen *tab = f.openTab();
    QVERIFY(tab);
    QVERIFY(tab->inHomeShell());
    // The bar may lack the button or merely hide it; either way the user sees no arrow.
    QVERIFY(!tab->appBar()->backButton() || tab->appBar()->backButton()->isHidden());
    QCOMPARE(tab->appBar()->title(), AppLocalizations::text(QStringLiteral("settings")));

    // The same window now moves on by go(), not push(). That is what makes the page the bottom of
    // the stack for the checks that follow.
    SettingsScreen *page = f.openPage();
    QVERIFY(page);
    QVERIFY(!page->inHomeShell());
    QVERIFY(page->appBar()->backButton() && page->appBar()->backButton()->isVisible());
    // Nothing to go back to: the fallback.
    QVERIFY(!f.router->canPop());
    // Escape is sent to the focused row, not to the screen, so the test also covers the key's way
    // up from a child widget.
    page->row(QStringLiteral("sync"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), kWait);
}

void TestSettingsScreen::backupIsToldAndShared()
{
    Fixture f;
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    // In place before the tap, or the change to busy could be missed. It samples isBusy() at each
    // busyChanged, so a flag that flickered would show up as extra states.
    test::StateRecorder<bool> busy(screen, &SettingsScreen::busyChanged, [screen] { return screen->isBusy(); });
    screen->row(QStringLiteral("createBackup"))->tap();
    // Once the list reads true, false the action is over, and what it shared and said can be
    // compared.
    QTRY_COMPARE_WITH_TIMEOUT(busy.states(), (QList<bool>{true, false}), kWait);

    QCOMPARE(f.shares->shared.size(), 1);
    const SharedFile archive = f.shares->shared.constFirst();
    QCOMPARE(archive.mimeType, QStringLiteral("application/zip"));
    QCOMPARE(archive.text, QStringLiteral("Резервная копия создана"));
    QVERIFY(QFileInfo(archive.path).isFile());
    // Measured on the shared file itself, so the size in the message has to be that of the archive
    // the user receives.
    const qint64 size = QFileInfo(archive.path).size();
    // The size has its decimal point also in Russian.
    QVERIFY(size >= 1024);
    // The message ends with the size, while the text shared with the archive, compared above, does
    // not carry it.
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Резервная копия создана: ") + formatBytes(size));
    QVERIFY(formatBytes(size).contains(QLatin1Char('.')));
    // Successes are not journalled.
    QVERIFY(f.settingsJournal().isEmpty());
}

void TestSettingsScreen::aFailedShareFailsTheBackup()
{
    // A share that throws makes the whole backup count as failed. The user sees the backup's
    // general message, and the cause goes to the journal.
    Fixture f(Sharing::Failing);
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    screen->row(QStringLiteral("createBackup"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    const QString failed = AppLocalizations::text(QStringLiteral("backup_failed"));
    QCOMPARE(f.awaitMessage(screen), failed);
    const QList<ErrorLogEntry> journal = f.settingsJournal();
    // Exactly one entry: the failure must not be logged once for the share and again for the
    // backup.
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().action, QStringLiteral("backup"));
    QCOMPARE(journal.first().category, QStringLiteral("backup"));
    QCOMPARE(journal.first().userMessage, failed);
    QCOMPARE(journal.first().technicalMessage, QStringLiteral("The file could not be handed over"));
    // The screen stays usable.
    QVERIFY(screen->row(QStringLiteral("createBackup"))->isEnabled());
}

void TestSettingsScreen::aFolderThatDoesNotOpenIsToldWithThePath_data()
{
    // The backup and the diagnostics both end by handing over a file, so both must cope with a
    // folder that does not open.
    QTest::addColumn<QString>("row");
    QTest::newRow("backup") << "createBackup";
    QTest::newRow("diagnostics") << "exportDiagnostics";
}

// Without a file manager the file's folder does not open: the path is on the clipboard
// and the message says so under the action's own message. The action has not failed.
void TestSettingsScreen::aFolderThatDoesNotOpenIsToldWithThePath()
{
    QFETCH(QString, row);
    Fixture f(Sharing::NoFileManager);
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    // The clipboard is shared by the process. A path left there by the previous line of data could
    // otherwise pass for this one's.
    QGuiApplication::clipboard()->clear();
    // Starts recording before the tap, since two messages follow each other and the first may be
    // replaced before the test could look for it.
    test::ShownMessages shown;
    screen->row(row)->tap();
    QVERIFY(Fixture::waitIdle(screen));

    QCOMPARE(f.opener->opened.size(), 1);
    // The remaining checks start from this path: it must name an existing file, be absolute with
    // native separators, and lie in the folder that the opener was asked for.
    const QString path = QGuiApplication::clipboard()->text();
    const QFileInfo file(QDir::fromNativeSeparators(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QCOMPARE(path, QDir::toNativeSeparators(file.absoluteFilePath()));
    QCOMPARE(f.opener->opened.first(), QUrl::fromLocalFile(file.absolutePath()));
    // Only the backup's message carries a size, so the expected first line depends on the row.
    const QString lead = row == QLatin1String("createBackup")
                             ? QStringLiteral("Резервная копия создана: ") + formatBytes(file.size())
                             : QStringLiteral("Диагностика экспортирована");
    const QString told =
        lead + QStringLiteral("\nНе удалось открыть папку. Путь к файлу скопирован в буфер обмена: ") + path;
    // Two messages in this order: the action's own, then the same text again with the note about
    // the folder and the path beneath it. The second repeats the first because it takes its place
    // on the screen.
    QCOMPARE(shown.messages(), (QStringList{lead, told}));
    QVERIFY(f.settingsJournal().isEmpty());
}

void TestSettingsScreen::demoDataTwiceChangesNothing()
{
    Fixture f;
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    // One sum over documents, clients and companies, so rows added to or left behind in one of the
    // three tables change the number.
    const auto demoRows = [&f] {
        return f.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM documents) + (SELECT COUNT(*) FROM clients) + "
                                       "(SELECT COUNT(*) FROM companies)"))
            .toLongLong();
    };
    screen->row(QStringLiteral("createDemoData"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Демо-данные созданы"));
    const qint64 afterFirst = demoRows();
    QVERIFY(afterFirst > 0);

    screen->row(QStringLiteral("createDemoData"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Демо-данные уже созданы"));
    // The different message alone would not prove it; the unchanged sum shows that the second run
    // added no rows.
    QCOMPARE(demoRows(), afterFirst);

    // Removal asks first; "cancel" keeps the set.
    screen->row(QStringLiteral("deleteDemoData"))->tap();
    Fixture::answerConfirmation(screen, false);
    // After "cancel" the screen does not become busy, so waitIdle() would return at once. Waiting
    // for the detached tasks gives a removal started by mistake the time to show itself.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->isBusy());
    QCOMPARE(demoRows(), afterFirst);
    screen->row(QStringLiteral("deleteDemoData"))->tap();
    Fixture::answerConfirmation(screen, true);
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Демо-данные удалены"));
    // Zero can be expected because the test adds no rows besides the demo set.
    QCOMPARE(demoRows(), 0);
    QVERIFY(f.settingsJournal().isEmpty());
}

// The home shell keeps its tabs: the dashboard and the company list, read when the shell
// was made, show the set once chosen, and its removal too.
void TestSettingsScreen::demoDataShowsOnTheOtherTabs()
{
    Fixture f;
    SettingsScreen *screen = f.openTab();
    QVERIFY(screen);
    // The tab screens are looked up once and used to the end. This works only as long as the shell
    // keeps the same objects when tabs are switched.
    auto *shell = f.shown<HomeShell>();
    auto *dashboard = qobject_cast<DashboardScreen *>(shell->tabScreen(NavTab::Home));
    auto *companies = qobject_cast<CompaniesScreen *>(shell->tabScreen(NavTab::Company));
    QVERIFY(dashboard && companies);
    // Both tabs must have finished their first read while the database is still empty. Otherwise a
    // late first read could find the demo data, and the test would pass without any refresh.
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading() && companies->body() == CompaniesScreen::Body::Empty, kWait);
    QCOMPARE(dashboard->statRow()->drafts()->valueText(), QStringLiteral("0"));

    screen->row(QStringLiteral("createDemoData"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Демо-данные созданы"));
    shell->selectTab(NavTab::Home);
    // Waited for, since the dashboard reads its figures asynchronously. The count going from 0 to
    // 2 shows that the kept tab has read them again.
    QTRY_COMPARE_WITH_TIMEOUT(dashboard->statRow()->drafts()->valueText(), QStringLiteral("2"), kWait);
    shell->selectTab(NavTab::Company);
    QTRY_COMPARE_WITH_TIMEOUT(companies->rows().size(), 1, kWait);
    QCOMPARE(companies->rows().first()->profile().name, QStringLiteral("Kelmor Demo Contractor"));

    // Back to the settings before the removal, as its confirmation belongs to that screen and
    // should be answered while the tab is shown.
    shell->selectTab(NavTab::Settings);
    screen->row(QStringLiteral("deleteDemoData"))->tap();
    Fixture::answerConfirmation(screen, true);
    QVERIFY(Fixture::waitIdle(screen));
    shell->selectTab(NavTab::Home);
    QTRY_COMPARE_WITH_TIMEOUT(dashboard->statRow()->drafts()->valueText(), QStringLiteral("0"), kWait);
    shell->selectTab(NavTab::Company);
    QTRY_COMPARE_WITH_TIMEOUT(companies->body(), CompaniesScreen::Body::Empty, kWait);
}

void TestSettingsScreen::diagnosticsAreExportedAndShared()
{
    Fixture f;
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    screen->row(QStringLiteral("exportDiagnostics"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Диагностика экспортирована"));
    QCOMPARE(f.shares->shared.size(), 1);
    const SharedFile report = f.shares->shared.constFirst();
    QCOMPARE(report.mimeType, QStringLiteral("application/json"));
    QCOMPARE(report.text, QStringLiteral("Диагностика экспортирована"));
    QFile file(report.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Text that does not parse gives a null document, for which isObject() is false, so this one
    // check covers broken JSON as well as a wrong top level.
    QVERIFY(QJsonDocument::fromJson(file.readAll()).isObject());
}

void TestSettingsScreen::failuresAreJournalledByOperation_data()
{
    // Each line names the row to tap and what the journal must then hold. The last column is a
    // text key, looked up in the current language both for the message shown and for the one
    // journalled.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("messageKey");
    QTest::newRow("diagnostics") << "exportDiagnostics" << "diagnostics" << "export" << "unexpected_error";
    QTest::newRow("demo data on a full disk") << "createDemoData" << "demo" << "database" << "not_enough_storage";
}

void TestSettingsScreen::failuresAreJournalledByOperation()
{
    QFETCH(QString, row);
    QFETCH(QString, action);
    QFETCH(QString, category);
    QFETCH(QString, messageKey);
    Fixture f;
    // The report's folder is taken by a file; the demo rows meet a full disk.
    QFile blocker(f.root.filePath(QStringLiteral("diagnostics")));
    // Opening for writing creates an empty file with the name the export's folder needs, so that
    // folder cannot be made.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The trigger raises the wording SQLite itself uses for a full disk, which is how the demo
    // data's failure comes to be told as missing storage. Both obstacles are set up for both
    // lines, but each action meets only its own.
    f.exec(QStringLiteral("CREATE TRIGGER full_disk BEFORE INSERT ON clients "
                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    screen->row(row)->tap();
    QVERIFY(Fixture::waitIdle(screen));
    const QString message = AppLocalizations::text(messageKey);
    QCOMPARE(f.awaitMessage(screen), message);
    const QList<ErrorLogEntry> journal = f.settingsJournal();
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().action, action);
    QCOMPARE(journal.first().category, category);
    QCOMPARE(journal.first().userMessage, message);
    // A failed action hands over no file.
    QVERIFY(f.shares->shared.isEmpty());
}

void TestSettingsScreen::restoreStopsBeforeItRuns_data()
{
    QTest::addColumn<bool>("chooseFile");
    // The two places where a user can back out: the file dialog, and the confirmation that follows
    // a chosen file.
    QTest::newRow("no file chosen") << false;
    QTest::newRow("cancel in the confirmation") << true;
}

void TestSettingsScreen::restoreStopsBeforeItRuns()
{
    QFETCH(bool, chooseFile);
    Fixture f;
    // Made while there are no clients yet. The one saved next is therefore missing from the
    // archive, and a restore that ran by mistake would remove it.
    const BackupResult backup = test::await(f.repositories.backup().createBackup());
    f.saveRow(QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("После копии")}});
    f.picker->path = chooseFile ? backup.path : QString();
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    // Watches the service itself, so a restore would be noticed even if the screen said nothing
    // about it.
    QSignalSpy replaced(&f.repositories.restore(), &RestoreService::dataReplaced);

    screen->row(QStringLiteral("restoreBackup"))->tap();
    QTRY_COMPARE_WITH_TIMEOUT(f.picker->asked, 1, kWait);
    // Only a chosen file leads to the question; without one there is no dialog to answer.
    if (chooseFile)
        Fixture::answerConfirmation(screen, false);
    // The answer has reached the screen and whatever it started has ended.
    QVERIFY(test::waitForDetachedTasks());
    if (!chooseFile) // no confirmation follows an empty choice
        QVERIFY(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")));
    QVERIFY(!screen->isBusy());
    QVERIFY(replaced.isEmpty());
    // Backing out is neither a success nor a failure, so no message appears and the journal stays
    // empty.
    QVERIFY(!TransientMessageBar::shownIn(screen));
    QCOMPARE(f.clientCount(), 1);
    QVERIFY(f.settingsJournal().isEmpty());
}

void TestSettingsScreen::restoreOfNoBackupIsJournalled()
{
    Fixture f;
    const QString notABackup = f.root.filePath(QStringLiteral("notes.zip"));
    QFile text(notABackup);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Named like an archive but holding plain text, so it is the content that makes the restore
    // fail, and only after the user has confirmed.
    text.write("just text");
    text.close();
    f.picker->path = notABackup;
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    screen->row(QStringLiteral("restoreBackup"))->tap();
    // The file dialog and the confirmation come first: the rows stay enabled meanwhile.
    QDialog *dialog = nullptr;
    // The assignment inside the condition is meant: it keeps the dialog for the title check below,
    // and a null pointer means "try again". The wait is needed because the question comes only
    // after the file dialog's task has answered.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    QVERIFY(!screen->isBusy());
    QCOMPARE(dialog->windowTitle(), AppLocalizations::text(QStringLiteral("restore_backup")));
    Fixture::answerConfirmation(screen, true);
    QVERIFY(Fixture::waitIdle(screen));

    const QString failed = AppLocalizations::text(QStringLiteral("restore_failed"));
    QCOMPARE(f.awaitMessage(screen), failed);
    const QList<ErrorLogEntry> journal = f.settingsJournal();
    QCOMPARE(journal.size(), 1);
    QCOMPARE(journal.first().action, QStringLiteral("restore"));
    QCOMPARE(journal.first().category, QStringLiteral("restore"));
    QCOMPARE(journal.first().level, QStringLiteral("error"));
    QCOMPARE(journal.first().userMessage, failed);
}

void TestSettingsScreen::restoreBringsTheBackupBackAcrossTheRestart()
{
    Fixture f;
    // Signed in before the window is made: the start-up check that follows the restore is expected
    // to end on the dashboard.
    f.signIn(QStringLiteral("engineer@example.ru"));
    // A real main window with its own router replaces the fixture's, since the restart under test
    // goes through the window's start-up route.
    MainWindow window(f.providers);
    window.resize(900, 900);
    window.show();
    window.routes().go(QStringLiteral("/settings"));
    auto *screen = Fixture::settled(qobject_cast<SettingsScreen *>(window.routes().currentScreen()));
    QVERIFY(screen);

    // A backup made from the screen, then a client added after it.
    screen->row(QStringLiteral("createBackup"))->tap();
    QVERIFY(Fixture::waitIdle(screen));
    QCOMPARE(f.shares->shared.size(), 1);
    // Saved after the backup, so this client is the mark that the restore has to wipe out.
    f.saveRow(QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("После копии")}});
    QCOMPARE(f.clientCount(), 1);

    f.picker->path = f.shares->shared.constFirst().path;
    // The spy and the message recorder are both in place before the tap, because the passage
    // through the start-up route is brief and could be over before a later look.
    QSignalSpy locations(&window.routes(), &Router::locationChanged);
    test::ShownMessages shown;
    screen->row(QStringLiteral("restoreBackup"))->tap();
    Fixture::answerConfirmation(screen, true);

    // The start-up check reads the restored data and leads on; the message is still shown
    // after it.
    QTRY_VERIFY_WITH_TIMEOUT(!locations.isEmpty(), kWait);
    // The first stop must be the root route: the application starts over instead of staying on
    // screens that show replaced data. The screen pointer is not used from here on.
    QCOMPARE(locations.first().first().toString(), QStringLiteral("/"));
    QTRY_COMPARE_WITH_TIMEOUT(window.routes().currentLocation(), QStringLiteral("/dashboard"), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.messages().isEmpty(), kWait);
    // The whole list is compared, so the message must come exactly once and nothing else may be
    // shown during the restart.
    QCOMPARE(shown.messages(), QStringList{AppLocalizations::text(QStringLiteral("restore_success"))});
    QCOMPARE(f.clientCount(), 0);
    QVERIFY(f.settingsJournal().isEmpty());
}

void TestSettingsScreen::busyIgnoresEveryControlAndTheOtherInstanceWaits()
{
    Fixture f;
    // Made through the service, not the screen, so it does not pass the share sink. The sink's
    // count further down then speaks only of the page's own backup.
    const BackupResult earlier = test::await(f.repositories.backup().createBackup());
    f.picker->path = earlier.path;
    SettingsScreen *tab = f.openTab();
    QVERIFY(tab);
    // The page above the tab: a second live instance with its own busy flag.
    f.router->push(QStringLiteral("/settings"));
    SettingsScreen *page = Fixture::settled(f.shown<SettingsScreen>());
    QVERIFY(page && page != tab);

    // Another backup or restore holds the services' lock: the backup started now waits,
    // busy until the test lets go.
    AsyncLock &exclusive = f.repositories.backup().exclusive();
    // The test itself takes the lock, which holds the page's backup at a known point for as long
    // as the checks need. It must be released below, or neither action could end.
    test::await(exclusive.lock());
    page->row(QStringLiteral("createBackup"))->tap();
    // One waiter means the backup has reached the lock, so the page is now surely in the middle of
    // its action.
    QTRY_COMPARE_WITH_TIMEOUT(exclusive.waiters(), 1, kWait);
    QVERIFY(page->isBusy());
    // Covers the rows and the segments of both selectors.
    for (QWidget *control : controls(page))
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // Clicks and keys reach nothing.
    QTest::mouseClick(page->row(QStringLiteral("errorLog")), Qt::LeftButton);
    QTest::keyClick(page->row(QStringLiteral("errorLog")), Qt::Key_Return);
    QTest::mouseClick(page->languageSelector()->segment(QStringLiteral("en")), Qt::LeftButton);
    // tap() is called directly as well, so the row has to refuse by itself and not only because
    // the mouse and keys are kept from it.
    page->row(QStringLiteral("restoreBackup"))->tap();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings"));
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("ru"));
    // Still 0: the restore did not even get as far as asking for a file.
    QCOMPARE(f.picker->asked, 0);

    // The tab is not busy, but its restore does not run beside the backup.
    QVERIFY(!tab->isBusy());
    QSignalSpy replaced(&f.repositories.restore(), &RestoreService::dataReplaced);
    // Busy belongs to each screen, so the tab still asks for the file and the confirmation. It is
    // the services' shared lock that keeps its restore from starting beside the backup.
    tab->row(QStringLiteral("restoreBackup"))->tap();
    Fixture::answerConfirmation(tab, true);
    // Both wait at the lock.
    QTRY_COMPARE_WITH_TIMEOUT(exclusive.waiters(), 2, kWait);
    QVERIFY(tab->isBusy());
    QVERIFY(page->isBusy());
    // Nothing replaced and nothing shared: both actions are busy, yet neither has touched the
    // data.
    QVERIFY(replaced.isEmpty());
    QVERIFY(f.shares->shared.isEmpty());

    // Once the lock is free both run, one after the other: neither fails.
    exclusive.unlock();
    QVERIFY(Fixture::waitIdle(page));
    QVERIFY(Fixture::waitIdle(tab));
    // One restore and one shared backup, so each action ran once and none was dropped while
    // waiting.
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(f.shares->shared.size(), 1);
    // The archive must be whole although a restore was queued right behind the backup.
    QVERIFY(test::await(f.repositories.backup().validateBackup(f.shares->shared.constFirst().path)));
    QVERIFY(f.settingsJournal().isEmpty());
    for (QWidget *control : controls(page))
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
}

void TestSettingsScreen::theListStaysWhereItWasWhileAnActionRuns_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("backup") << "createBackup";
    QTest::newRow("restore") << "restoreBackup";
    QTest::newRow("demo data") << "createDemoData";
}

// The row that started an action is disabled while it runs: the list holds the focus
// and stays where it was, and the row has the focus again at the end.
void TestSettingsScreen::theListStaysWhereItWasWhileAnActionRuns()
{
    QFETCH(QString, row);
    Fixture f;
    const bool restore = row == QLatin1String("restoreBackup");
    // A restore needs an archive to choose; the other two actions start from nothing.
    if (restore)
        f.picker->path = test::await(f.repositories.backup().createBackup()).path;
    // A low window, so that the list is longer than the view and has to scroll.
    SettingsScreen *screen = f.openPage(700, 420);
    QVERIFY(screen);
    auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
    QVERIFY(scroll);
    SettingsActionTile *tile = screen->row(row);
    // The row halfway down the window: the list is scrolled.
    scroll->ensureWidgetVisible(tile, 0, scroll->viewport()->height() / 2);
    const int position = scroll->verticalScrollBar()->value();
    // A list still at the top would make the test worthless: a jump back to 0 could not be told
    // from staying put.
    QVERIFY(position > 0);
    tile->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tile->hasFocus());

    // Notes the scroll position and the focus at the very moment the busy flag changes. The
    // window's own focusWidget() is asked, as it is kept even while another window is active, such
    // as the confirmation dialog.
    test::StateRecorder<QString> states(screen, &SettingsScreen::busyChanged, [scroll] {
        QWidget *focused = scroll->window()->focusWidget();
        return QStringLiteral("at %1, focus on %2")
            .arg(scroll->verticalScrollBar()->value())
            .arg(focused ? focused->objectName() : QString());
    });
    // Started from the keyboard, because that is the case where disabling the focused row would
    // send the focus on to the next control and scroll the list after it.
    QTest::keyClick(tile, Qt::Key_Return);
    if (restore)
        Fixture::answerConfirmation(screen, true);
    QVERIFY(QTest::qWaitFor([&] { return states.states().size() == 2; }, kWait));
    // Two notes are expected, both at the old position: at the start the focus is on
    // settingsScroll, at the end on the row again, for instance settingsRow_createBackup.
    QCOMPARE(states.states(), (QStringList{QStringLiteral("at %1, focus on settingsScroll").arg(position),
                                           QStringLiteral("at %1, focus on %2").arg(position).arg(tile->objectName())}));
    QVERIFY(f.settingsJournal().isEmpty());
}

void TestSettingsScreen::languageSwitchesTheWholeWindow()
{
    const test::ScopedLanguage keptLanguage; // the selector below switches it
    Fixture f;
    SettingsScreen *screen = f.openTab();
    QVERIFY(screen);
    SettingsSegments *language = screen->languageSelector();
    QCOMPARE(language->selected(), QStringLiteral("ru"));
    QVERIFY(!language->segment(QStringLiteral("ru"))->icon().isNull()); // the tick
    QVERIFY(language->segment(QStringLiteral("en"))->icon().isNull());

    // From the keyboard: the chosen segment is the Tab stop, Right chooses the next.
    language->segment(QStringLiteral("ru"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(language->segment(QStringLiteral("ru")), Qt::Key_Right);
    // The locale, the focus and the chosen segment are compared without a wait, so they must all
    // have changed when the key press returns.
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("en"));
    QCOMPARE(QApplication::focusWidget(), language->segment(QStringLiteral("en")));
    QCOMPARE(language->selected(), QStringLiteral("en"));
    QVERIFY(!language->segment(QStringLiteral("en"))->icon().isNull());

    // The whole window at once: this screen, the home shell around it.
    QTRY_COMPARE_WITH_TIMEOUT(screen->appBar()->title(), QStringLiteral("Settings"), kWait);
    QCOMPARE(screen->row(QStringLiteral("createBackup"))->titleLabel()->text(), QStringLiteral("Create backup"));
    // This title is expected in Russian under English too, unlike the one above, which follows the
    // language.
    QCOMPARE(screen->row(QStringLiteral("sync"))->titleLabel()->text(), QStringLiteral("Синхронизация с сервером"));
    auto *shell = f.shown<HomeShell>();
    QVERIFY(shell);
    // The last button of the rail is the settings tab's, which shows that the switch reaches
    // beyond the screen itself.
    QCOMPARE(shell->railButtons().constLast()->label(), QStringLiteral("Settings"));
    // The setting is stored after the switch, not within it. The macro evaluates the read anew at
    // each try, so the test waits until the database holds "en".
    QTRY_COMPARE_WITH_TIMEOUT(test::await(readSetting(f.db, QString::fromLatin1(setting_keys::kLocale))),
                              std::optional<QString>(QStringLiteral("en")), kWait);
}

void TestSettingsScreen::darkThemeIsStoredAndApplied()
{
    Fixture f;
    ThemeApplier applier(f.providers.core.themeModeProvider.read());
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    SettingsSegments *theme = screen->themeSelector();
    QCOMPARE(theme->selected(), QStringLiteral("light"));
    theme->segment(QStringLiteral("dark"))->click();
    // The controller and the selector change with the click; the palette and the stored setting,
    // checked below, may take a moment longer.
    QCOMPARE(f.providers.core.themeModeProvider.read().mode(), ThemeMode::Dark);
    QCOMPARE(theme->selected(), QStringLiteral("dark"));
    // No tick on the theme's segments.
    QVERIFY(theme->segment(QStringLiteral("dark"))->icon().isNull());
    // One colour is enough to tell the themes apart. It is read through the screen, so it shows
    // what the widget really uses and not what the controller was told.
    QTRY_COMPARE_WITH_TIMEOUT(shownTheme(screen).scheme.surface, AppTheme::dark().scheme.surface, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(test::await(readSetting(f.db, QString::fromLatin1(setting_keys::kThemeMode))),
                              std::optional<QString>(QStringLiteral("dark")), kWait);
    // The theme belongs to the process, so the next tests would otherwise start dark.
    ThemeApplier::apply(AppTheme::light());
}

void TestSettingsScreen::accountCard_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("shownEmail"); // empty: no e-mail row
    // The card depends on the session, the e-mail row on the address. A blank address therefore
    // keeps the card with its sign-out row but hides the e-mail row.
    QTest::newRow("signed out") << false << QString() << QString();
    QTest::newRow("blank e-mail") << true << QStringLiteral("   ") << QString();
    QTest::newRow("e-mail trimmed") << true << QStringLiteral("  engineer@example.ru ")
                                    << QStringLiteral("engineer@example.ru");
}

void TestSettingsScreen::accountCard()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, email);
    QFETCH(QString, shownEmail);
    Fixture f;
    if (signedIn)
        f.signIn(email);
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    QCOMPARE(screen->accountSection()->isVisible(), signedIn);
    // The row exists in every case and is only hidden, so it can be looked up without a null
    // check.
    SettingsActionTile *emailRow = screen->row(QStringLiteral("accountEmail"));
    QCOMPARE(emailRow->isVisible(), !shownEmail.isEmpty());
    if (!shownEmail.isEmpty())
        QCOMPARE(emailRow->titleLabel()->text(), shownEmail);
    // The address is there to be read: it offers nothing to tap, which also keeps it out of the
    // Tab order tested further down.
    QVERIFY(!emailRow->hasAction());
    QCOMPARE(screen->row(QStringLiteral("signOut"))->isVisible(), signedIn);
}

void TestSettingsScreen::signOutLandsOnWelcome()
{
    Fixture f;
    f.signIn(QStringLiteral("engineer@example.ru"));
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen && screen->accountSection()->isVisible());

    // "cancel" keeps the session.
    screen->row(QStringLiteral("signOut"))->tap();
    Fixture::answerConfirmation(screen, false);
    // As with the demo data, waiting for the detached tasks gives a sign-out started despite
    // "cancel" the time to do its damage before the token is looked for.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->isBusy());
    QVERIFY(test::await(f.providers.sync.syncConfigStoreProvider.read().accessToken()).has_value());

    screen->row(QStringLiteral("signOut"))->tap();
    Fixture::answerConfirmation(screen, true);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/auth/welcome"), kWait);
    // Replaced, not pushed.
    QVERIFY(!f.router->canPop());
    // The stored token must be gone as well; landing on the welcome route alone would not prove
    // that the session has ended.
    QVERIFY(!test::await(f.providers.sync.syncConfigStoreProvider.read().accessToken()).has_value());
}

void TestSettingsScreen::keyboardWalksTheCardsInOrder()
{
    Fixture f;
    // Signing in puts the sign-out row at the end of the walk. The e-mail row shown with it has no
    // action and so must not appear in the list.
    f.signIn(QStringLiteral("engineer@example.ru"));
    SettingsScreen *screen = f.openPage();
    QVERIFY(screen);
    // 21 stops. Each selector counts as one, its chosen segment: segment_ru and segment_light are
    // listed, their neighbours are not, as those are reached with the arrow keys.
    const QStringList expected{
        "settingsRow_sync",         "settingsRow_localSync",         "settingsRow_review",
        "segment_ru",               "segment_light",                 "settingsRow_createDemoData",
        "settingsRow_deleteDemoData", "settingsRow_createBackup",    "settingsRow_restoreBackup",
        "settingsRow_appStatus",    "settingsRow_exportDiagnostics", "settingsRow_errorLog",
        "settingsRow_pilotReadiness", "settingsRow_about",           "settingsRow_testerInfo",
        "settingsRow_feedback",     "settingsRow_testScenario",      "settingsRow_testRating",
        "settingsRow_knownIssues",  "settingsRow_importExport",      "settingsRow_signOut"};
    // Starts on the back arrow, so that the first Tab has to land on the first row of the first
    // card.
    screen->appBar()->backButton()->setFocus(Qt::TabFocusReason);
    QStringList walked;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each key goes to whichever widget has the focus by then; sending them all to one widget
        // would not follow the walk.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget()->objectName());
    }
    // Compared as a whole after the walk, so a control that is missing, added or out of place
    // fails the test.
    QCOMPARE(walked, expected);

    // Space opens a row.
    screen->row(QStringLiteral("about"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/about"));
}

void TestSettingsScreen::textsElideAtTheNarrowestWidth()
{
    Fixture f;
    f.signIn(QStringLiteral("a.very.long.address.of.an.engineer.in.the.field@service-company.example.ru"));
    AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
    // 400 px is the narrow case: everything has to fit the width, by wrapping or eliding, without
    // a horizontal scroll bar.
    SettingsScreen *screen = f.openPage(400);
    QVERIFY(screen);
    auto *scroll = screen->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    for (SettingsActionTile *row : screen->findChildren<SettingsActionTile *>()) {
        // Hidden rows and labels are passed over, since their geometry need not have been laid
        // out.
        if (!row->isVisible())
            continue;
        for (ClampedLabel *label : {row->titleLabel(), row->subtitleLabel()}) {
            if (!label->isVisible())
                continue;
            // The label's place is translated into the screen's coordinates, as its own x counts
            // from its parent. Both edges are then checked against the screen's width.
            const int left = label->mapTo(screen, QPoint(0, 0)).x();
            QVERIFY2(left >= 0 && left + label->width() <= screen->width(), qPrintable(label->text()));
        }
    }
    // An address too long for two lines: the second ends elided.
    ClampedLabel *email = screen->row(QStringLiteral("accountEmail"))->titleLabel();
    QCOMPARE(email->shownLines().size(), 2);
    // U+2026 is the single ellipsis character, not three dots.
    QVERIFY(email->shownLines().last().endsWith(QChar(0x2026)));
}

void TestSettingsScreen::longRowTextsTakeASecondLine_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("subtitle"); // else the title
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    // The same texts are tried at 400 and 1400 px: two lines where room is short, one where there
    // is plenty. This shows that the second line comes from the width and not from the text.
    QTest::newRow("local sync subtitle, 400") << "localSync" << true << 400 << 2;
    QTest::newRow("local sync subtitle, 1400") << "localSync" << true << 1400 << 1;
    QTest::newRow("restore title, 400") << "restoreBackup" << false << 400 << 2;
    QTest::newRow("restore title, 1400") << "restoreBackup" << false << 1400 << 1;
    QTest::newRow("import subtitle, 400") << "importExport" << true << 400 << 2;
}

// A row's text longer than a 400 px window leaves it breaks onto a second line and shows
// whole; the row grows to hold it.
void TestSettingsScreen::longRowTextsTakeASecondLine()
{
    QFETCH(QString, row);
    QFETCH(bool, subtitle);
    QFETCH(int, width);
    QFETCH(int, lines);
    // Where a line breaks depends on the words, so the line counts in the table hold for the
    // Russian texts.
    test::ScopedLanguage language(QStringLiteral("ru"));
    Fixture f;
    SettingsScreen *screen = f.openPage(width);
    QVERIFY(screen);
    SettingsActionTile *tile = screen->row(row);
    QVERIFY(tile);
    ClampedLabel *label = subtitle ? tile->subtitleLabel() : tile->titleLabel();
    QVERIFY(label->isVisible());
    // Waited for, because the number of lines is known only once the layout has given the label
    // its final width.
    QTRY_COMPARE_WITH_TIMEOUT(label->shownLines().size(), lines, kWait);
    // Lines break at spaces, so joining them with one space must give back the full text. An
    // elided line would end in an ellipsis and differ.
    QCOMPARE(label->shownLines().join(QLatin1Char(' ')), label->text());
    // The row grows once its layout has taken the second line.
    QTRY_VERIFY_WITH_TIMEOUT(label->height() >= label->heightForWidth(label->width()), kWait);
    // The label's right edge, in the screen's coordinates, must not run past the window.
    QVERIFY(label->mapTo(screen, QPoint(label->width(), 0)).x() <= screen->width());
}

// Supplies main() with the application object the widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
