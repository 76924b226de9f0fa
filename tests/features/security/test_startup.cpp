/*
 * Drives the application's start-up against a real database in a temporary data root and checks
 * where the user ends up. `App` wires the database, repositories and providers together. A test
 * may pass it an open hook that fails or stalls, store a session, and then either run the start-up
 * service directly or let a `MainWindow` do so. The outcome is read back as a route location, a
 * row in the error journal, or the state of widgets. Work that finishes in the background is
 * polled for up to `kWait`, so assertions on it have to follow the wait.
 */
#include "app/app_repositories.h"
#include "app/main_window.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/database_files.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/widgets/elided_label.h"
#include "features/security/auth_session_redirect.h"
#include "features/security/startup_error_screen.h"
#include "features/security/startup_service.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/company_admin_state.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/held_open.h"
#include "support/older_schema.h"
#include "support/temp_data_root.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTest>

using namespace kelmor;
using namespace std::chrono_literals;

namespace {

// How long a test waits for the start-up's work on a loaded machine.
constexpr int kWait = 20'000;

// The composition root over a fresh data root, with secrets kept in memory.
struct App {
    // Members are built in declaration order, so the data root exists before the database and the
    // providers come last. The credential store is overridden here, before a test can read a
    // provider.
    explicit App(AppDatabase::Options options = {}) : db(std::move(options)), repositories(db), providers(repositories)
    {
        auto store = std::make_unique<InMemoryCredentialStore>();
        // The pointer is taken before the move empties `store`.
        credentials = store.get();
        providers.sync.credentialStoreProvider.overrideWith(std::move(store));
    }

    // Writes the three values a signed-in start-up looks at. Awaiting each write means a following
    // `runStartup()` finds them stored.
    void storeSession(bool mustChangePassword)
    {
        SyncConfigStore &store = providers.sync.syncConfigStoreProvider.read();
        test::await(store.setAccessToken("token"));
        test::await(store.setBaseUrl("https://sync.example"));
        test::await(store.setMustChangePassword(mustChangePassword));
    }

    // Blocks until the run has finished. Calling it again goes through the same provider, which is
    // how a test retries after a failure.
    StartupResult runStartup() { return test::await(providers.security.startupServiceProvider.read().run()); }

    // Keep this order: destruction runs in reverse, so the database is gone before the root that
    // holds its file.
    test::TempDataRoot root;
    AppDatabase db;
    AppRepositories repositories;
    Providers providers;
    InMemoryCredentialStore *credentials = nullptr;
};

// Remembers where a screen went.
class RecordingNavigator : public Navigator {
public:
    // `go` and `push` append to the same list, so a test sees the order of the visits but not
    // which of the two made them.
    void go(const QString &location, const QVariant &) override { locations << location; }
    void push(const QString &location, const QVariant &) override { locations << location; }
    void pop() override {}
    bool canPop() const override { return false; }
    // With nothing recorded the index is -1, and `value()` answers an empty string instead of
    // asserting.
    QString currentLocation() const override { return locations.value(locations.size() - 1); }
    QStringList locations;
};

// Answers nothing while the journal is empty, so it can be polled. There is no ordering in the
// query, so it suits tests that expect a single entry. It goes through `db.run`, so it needs a
// database that can be opened.
std::optional<SqlRow> journalRow(AppDatabase &db)
{
    return test::await(db.run([](SqlConnection &c) { return c.queryOne("SELECT * FROM error_logs"); }));
}

} // namespace

// Qt Test runs these slots in declaration order and feeds `redirect` and
// `restoreAfterConfirmation` from their `_data` slots. Tests that need the application build their
// own `App`, so no stored state passes from one to the next.
class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redirect_data();
    void redirect();
    void outcomeFollowsTheStoredSession();
    void failedOpenIsJournalledAndRetried();
    void slowOpenTimesOutWithoutWaitingForTheJournal();
    void errorWithoutCodeLeadsToStartupFailed();
    void windowLandsOnWelcome();
    void credentialNoticeIsElidedInANarrowWindow();
    void windowShowsTheErrorScreenAndRetries();
    void adminFlagFollowsTheSession();
    void restoreButtonFollowsTheCopy();
    void restoreAfterConfirmation_data();
    void restoreAfterConfirmation();
};

void TestStartup::redirect_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mustChange");   // -1 unknown
    QTest::addColumn<int>("hasSession");   // -1 unknown
    QTest::addColumn<QString>("expected"); // "" passes
    // These paths have to open while both answers are still unknown; a redirect here could keep
    // the start-up, sign-in or error screens from being reached.
    for (const char *open : {"/", "/auth/welcome", "/auth/change-password", "/startup-error", "/settings/error-log"})
        QTest::newRow(open) << open << -1 << -1 << "";
    // Until the session is known, a guarded path is sent back to the splash at "/".
    QTest::newRow("unknown gate") << "/dashboard" << -1 << -1 << "/";
    QTest::newRow("no session") << "/auth/join" << 0 << 0 << "/auth/welcome";
    // The missing session outranks the password flag: without a session the answer is the welcome
    // screen, not the password form.
    QTest::newRow("no session, password flag") << "/dashboard" << 1 << 0 << "/auth/welcome";
    QTest::newRow("password to change") << "/dashboard" << 1 << 1 << "/auth/change-password";
    QTest::newRow("signed in") << "/dashboard" << 0 << 1 << "";
    // An unknown password flag does not hold back a known session; a flag known to be set does.
    QTest::newRow("signed in, flag unknown") << "/documents" << -1 << 1 << "";
    // The organisation registration signs in by itself, so it opens without a session,
    // but it waits for the gate and for a password change like any other screen.
    QTest::newRow("registration, no session") << "/settings/sync/register" << 0 << 0 << "";
    QTest::newRow("registration, unknown gate") << "/settings/sync/register" << -1 << -1 << "/";
    QTest::newRow("registration, password to change") << "/settings/sync/register" << 1 << 1
                                                       << "/auth/change-password";
    // The exemption belongs to the registration path itself and does not reach its parent.
    QTest::newRow("below registration, no session") << "/settings/sync" << 0 << 0 << "/auth/welcome";
}

void TestStartup::redirect()
{
    QFETCH(QString, path);
    QFETCH(int, mustChange);
    QFETCH(int, hasSession);
    QFETCH(QString, expected);
    // Turns the table's numbers into the optional flags of the gate: -1 becomes no value, 0 false
    // and 1 true.
    auto flag = [](int v) { return v < 0 ? std::optional<bool>() : std::optional<bool>(v == 1); };
    const auto result = authSessionRedirect(path, flag(mustChange), flag(hasSession));
    // No redirect is compared as an empty string, so one check covers both passing and redirected
    // rows.
    QCOMPARE(result.value_or(QString()), expected);
}

void TestStartup::outcomeFollowsTheStoredSession()
{
    {
        // The blocks scope their own `App`, so a session stored in one cannot reach the next.
        App app;
        const StartupResult result = app.runStartup();
        QCOMPARE(result.outcome, StartupOutcome::AuthWelcome);
        QCOMPARE(result.location(), QStringLiteral("/auth/welcome"));
        QVERIFY(QFile::exists(app.root.databasePath()));
    }
    {
        App app;
        app.storeSession(false);
        QCOMPARE(app.runStartup().location(), QStringLiteral("/dashboard"));
    }
    {
        App app;
        app.storeSession(true);
        QCOMPARE(app.runStartup().location(), QStringLiteral("/auth/change-password"));
    }
    {
        // A token without the server address is no session.
        App app;
        test::await(app.providers.sync.syncConfigStoreProvider.read().setAccessToken("token"));
        QCOMPARE(app.runStartup().outcome, StartupOutcome::AuthWelcome);
    }
}

void TestStartup::failedOpenIsJournalledAndRetried()
{
    // Declared before `app`, because the hook holds a reference to it for as long as the database
    // lives.
    int opens = 0;
    // The hook throws on the first open and lets later ones through: `opens` is 1 for the failing
    // start-up, and from 2 on the open succeeds.
    App app(AppDatabase::Options{{}, [&opens] {
                                     if (++opens == 1)
                                         throw DatabaseException(QStringLiteral("disk I/O error"));
                                 }});
    const StartupResult result = app.runStartup();
    QCOMPARE(result.outcome, StartupOutcome::Error);
    QCOMPARE(result.location(), QStringLiteral("/startup-error?code=STARTUP_DB_FAILED"));
    // Finding the row shows that the failure reached the journal although the journal lives in the
    // database whose first open failed.
    const auto row = journalRow(app.db);
    QVERIFY(row);
    QCOMPARE(row->text("action"), QStringLiteral("database_init"));
    QCOMPARE(row->text("category"), QStringLiteral("startup"));
    QCOMPARE(row->text("screen"), QStringLiteral("splash"));
    QCOMPARE(row->text("user_message"), QStringLiteral("STARTUP_DB_FAILED"));
    QCOMPARE(row->text("level"), QStringLiteral("error"));
    QVERIFY(row->text("technical_message").contains("disk I/O error"));
    // The failed open was forgotten: a retry opens afresh and goes on.
    QCOMPARE(app.runStartup().outcome, StartupOutcome::AuthWelcome);
}

void TestStartup::slowOpenTimesOutWithoutWaitingForTheJournal()
{
    // Declared before `app` so that it outlives the database that uses its hook.
    test::HeldOpen open;
    App app(AppDatabase::Options{{}, open.hook()});
    // Two separate limits are shortened: this one bounds the database check, the next one the wait
    // for the journal write. With the open held, both would otherwise run to their normal length.
    app.repositories.localAccess().setLimit(300ms);
    app.providers.security.startupServiceProvider.read().setJournalLimit(300ms);
    const StartupResult result = app.runStartup();
    QCOMPARE(result.location(), QStringLiteral("/startup-error?code=STARTUP_DB_TIMEOUT"));
    // Back while the open still stands: neither the check nor the journal waited for it.
    QVERIFY(!open.completed());
    // The open itself was not cancelled: once let go it completes, and the journal entry lands.
    open.release();
    // Waits for the open that was just released. The journal entry is written after it without
    // anyone awaiting it, hence the polling below.
    test::await(app.db.instance());
    QTRY_VERIFY_WITH_TIMEOUT(journalRow(app.db).has_value(), kWait);
    const auto row = journalRow(app.db);
    QCOMPARE(row->text("user_message"), QStringLiteral("STARTUP_DB_TIMEOUT"));
    QVERIFY(row->text("technical_message").startsWith("LocalAccessException(DATABASE_TIMEOUT: "));
}

void TestStartup::errorWithoutCodeLeadsToStartupFailed()
{
    // The extra parentheses keep the macro from splitting the braced initialiser at its comma.
    // Without a code the location falls back to STARTUP_FAILED.
    QCOMPARE((StartupResult{StartupOutcome::Error, std::nullopt}.location()),
             QStringLiteral("/startup-error?code=STARTUP_FAILED"));
    // The code is percent-encoded, so a space becomes %20 and an ampersand %26 and cannot be read
    // as the start of another query parameter.
    QCOMPARE((StartupResult{StartupOutcome::Error, QStringLiteral("A B&C")}.location()),
             QStringLiteral("/startup-error?code=A%20B%26C"));
}

void TestStartup::windowLandsOnWelcome()
{
    App app;
    MainWindow window(app.providers);
    window.show();
    window.start();
    QTRY_COMPARE_WITH_TIMEOUT(window.routes().currentLocation(), QStringLiteral("/auth/welcome"), kWait);
    // Automatic sync is started even though no session is stored.
    QVERIFY(app.providers.sync.autoSyncCoordinatorProvider.read().isStarted());
    // Without a session every other route leads back to the welcome screen.
    window.routes().go("/documents/new");
    QCOMPARE(window.routes().currentLocation(), QStringLiteral("/auth/welcome"));
    // An exempt route stays reachable without a session, and its query neither spoils the match
    // nor gets lost.
    window.routes().go("/settings/error-log?x=1");
    QCOMPARE(window.routes().currentLocation(), QStringLiteral("/settings/error-log?x=1"));
}

void TestStartup::credentialNoticeIsElidedInANarrowWindow()
{
    App app;
    MainWindow window(app.providers);
    // It opens no larger than the screen.
    const QSize screen = window.screen()->availableSize();
    // Checked before the resize below, while the window still has the size it chose for itself.
    QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
    // Narrow enough that the notice cannot fit on one line.
    window.resize(400, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.credentialNotice());
    // Emitted on the store's behalf. The label is fetched right after, so the window has to create
    // it while handling the signal.
    Q_EMIT app.providers.sync.credentialStoreProvider.read().persistenceUnavailable();
    ElidedLabel *notice = window.credentialNotice();
    QVERIFY(notice);
    // Elision depends on the laid-out width, so the texts are compared once the label has one.
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible() && notice->width() > 0, kWait);
    // Whole in its tooltip, elided on the line, never wider than the window.
    QVERIFY(notice->text().endsWith(QStringLiteral("перезапуска приложения.")));
    // U+2026 is the ellipsis that ends a shortened line.
    QVERIFY(notice->shownText().endsWith(QChar(0x2026)));
    QVERIFY(notice->geometry().right() < window.width());
    // A second notice uses the same line.
    Q_EMIT app.providers.sync.credentialStoreProvider.read().persistenceUnavailable();
    // The same pointer means that the label was reused, not replaced.
    QCOMPARE(window.credentialNotice(), notice);
}

void TestStartup::windowShowsTheErrorScreenAndRetries()
{
    // Automatic sync, the language and the theme ask for the database before the splash
    // does; a slow failing open is shared by all of them.
    int opens = 0;
    App app(AppDatabase::Options{{}, [&opens] {
                                     if (++opens == 1) {
                                         // The delay keeps the first open in progress while the
                                         // other users ask for the database. Were one of them to
                                         // arrive after the failure, it would start open number 2,
                                         // which succeeds, and the splash could miss the error.
                                         QThread::msleep(200);
                                         throw DatabaseException(QStringLiteral("locked"));
                                     }
                                 }});
    MainWindow window(app.providers);
    window.show();
    window.start();
    QTRY_COMPARE_WITH_TIMEOUT(window.routes().currentLocation(),
                              QStringLiteral("/startup-error?code=STARTUP_DB_FAILED"), kWait);
    auto *chip = window.findChild<QLabel *>("errorCodeChip");
    QVERIFY(chip);
    QVERIFY(chip->text().endsWith(": STARTUP_DB_FAILED"));
    auto *restore = window.findChild<QPushButton *>("restoreButton");
    // A fresh data root has no copy from an upgrade, so there is nothing to restore.
    QVERIFY(restore && restore->isHidden());
    auto *retry = window.findChild<QPushButton *>("retryButton");
    QVERIFY(retry);
    // The retry opens the database again; the hook no longer throws, so the start-up goes on to
    // the welcome screen.
    retry->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.routes().currentLocation(), QStringLiteral("/auth/welcome"), kWait);
}

void TestStartup::adminFlagFollowsTheSession()
{
    App app;
    SyncConfigStore &store = app.providers.sync.syncConfigStoreProvider.read();
    CompanyAdminState &admin = app.providers.sync.isCompanyAdminProvider.read();
    // With no session the flag settles on a definite false, not on unknown. It is loaded in the
    // background, so it is polled here and after each change.
    QTRY_COMPARE_WITH_TIMEOUT(admin.value(), std::optional<bool>(false), kWait);
    test::await(store.setIsAdmin(true));
    QTRY_COMPARE_WITH_TIMEOUT(admin.value(), std::optional<bool>(true), kWait);
    // Another account signs in after a sign-out: the flag follows.
    test::await(store.clearSession());
    QTRY_COMPARE_WITH_TIMEOUT(admin.value(), std::optional<bool>(false), kWait);
}

void TestStartup::restoreButtonFollowsTheCopy()
{
    App app;
    // Writes a database file at schema version 12, so that the first open has to upgrade it.
    test::writeOlderDatabase(app.root.databasePath(), 12);
    RecordingNavigator navigator;
    {
        // Built before anything has opened the database, so no upgrade has run and no copy exists.
        // The block destroys this screen before the second one asks again.
        StartupErrorScreen screen(QStringLiteral("STARTUP_DB_FAILED"), app.db, navigator);
        auto *restore = screen.findChild<QPushButton *>("restoreButton");
        QVERIFY(restore);
        // The screen has asked the database whether a copy exists.
        QVERIFY(test::waitForDetachedTasks());
        // `isHidden()` reads the button's own flag. This screen is never shown, so `!isVisible()`
        // would hold whatever the answer was.
        QVERIFY(restore->isHidden());
    }
    test::await(app.db.instance()); // upgrades the file and leaves the copy
    StartupErrorScreen screen(QStringLiteral("STARTUP_DB_FAILED"), app.db, navigator);
    // Shown this time, because `isVisible()` needs the parents on screen as well.
    screen.show();
    auto *restore = screen.findChild<QPushButton *>("restoreButton");
    QTRY_VERIFY_WITH_TIMEOUT(restore->isVisible(), kWait);
    QVERIFY(restore->isEnabled());
}

void TestStartup::restoreAfterConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("failureShown");
    QTest::newRow("cancel") << "cancel" << false << false;
    QTest::newRow("dismissed") << "escape" << false << false;
    QTest::newRow("confirmed from the keyboard") << "confirm by keyboard" << true << false;
    // The copy disappears while the dialog is open, so the restore is confirmed but cannot
    // succeed.
    QTest::newRow("confirmed, restore fails") << "confirm, copy gone" << false << true;
}

// Upgrades an old database to obtain a copy, opens the confirmation from the keyboard, answers it
// as the row says, and then checks one of two ends: restored and leaving the screen, or still on
// the screen with its buttons usable again.
void TestStartup::restoreAfterConfirmation()
{
    QFETCH(QString, answer);
    QFETCH(bool, restored);
    QFETCH(bool, failureShown);
    App app;
    const QString path = app.root.databasePath();
    test::writeOlderDatabase(path, 12);
    test::await(app.db.instance());
    // A copy that cannot be opened reads as empty, so the check below catches a missing file as
    // well as an empty one.
    const QByteArray copy = [&] {
        QFile file(path + ".pre_migration");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!copy.isEmpty());

    RecordingNavigator navigator;
    QWidget window;
    window.resize(600, 500);
    // `window` owns the screen. It is declared after `app` and `navigator`, so the screen is
    // destroyed while the database and the navigator it refers to still exist.
    auto *screen = new StartupErrorScreen(QStringLiteral("STARTUP_DB_FAILED"), app.db, navigator, &window);
    screen->resize(window.size());
    window.show();
    auto *restore = screen->findChild<QPushButton *>("restoreButton");
    QTRY_VERIFY_WITH_TIMEOUT(restore->isVisible(), kWait);
    // Focus and the key presses below depend on an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    restore->setFocus();
    QTest::keyClick(restore, Qt::Key_Return);
    QDialog *dialog = nullptr;
    // The dialog appears some time after the key press, so the lookup is repeated and the pointer
    // is set inside the condition.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = screen->findChild<QDialog *>("confirmDialog")) && dialog->isVisible(), kWait);
    if (answer == "cancel") {
        dialog->findChild<QPushButton *>("cancelButton")->click();
    } else if (answer == "escape") {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (answer == "confirm by keyboard") {
        // Focus starts on cancel; Tab moves to the confirm button.
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QPushButton *>("cancelButton"));
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), dialog->findChild<QPushButton *>("confirmButton"));
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    } else {
        // Removed only now, after the screen has offered the restore and the dialog is open, so
        // that the failure comes from the restore itself.
        if (answer.contains("gone"))
            QVERIFY(QFile::remove(path + ".pre_migration"));
        dialog->findChild<QPushButton *>("confirmButton")->click();
    }
    // Waits until the dialog has left the screen's children, not merely until it is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>("confirmDialog"), kWait);

    if (restored) {
        // Comparing the whole list also shows that the screen navigated exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(navigator.locations, QStringList{"/"}, kWait);
        // The screen is being left: it stays busy.
        QVERIFY(screen->isBusy());
        QVERIFY(!restore->isEnabled());
        // Read from the file: version 12 is back in place of the upgraded 30. An unreadable
        // version becomes -1 and fails the comparison.
        QCOMPARE(onDiskUserVersion(path).value_or(-1), 12);
        return;
    }
    if (failureShown) {
        QLabel *message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = window.findChild<QLabel *>("transientMessage")), kWait);
        QCOMPARE(message->text(), AppLocalizations::text("unexpected_error"));
    } else {
        // Outstanding work is finished first; otherwise a message that was still on its way would
        // go unnoticed.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(!window.findChild<QLabel *>("transientMessage"));
    }
    // Cancelled, dismissed and failed attempts all end here: the screen stops being busy, stays
    // where it is and can be used again.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), kWait);
    QVERIFY(navigator.locations.isEmpty());
    for (const char *name : {"retryButton", "diagnosticsButton", "restoreButton"})
        QVERIFY2(screen->findChild<QPushButton *>(name)->isEnabled(), name);
    QVERIFY(screen->findChild<QProgressBar *>("busyIndicator")->isHidden());
    // The database was left as it was and is still there to open.
    QCOMPARE(test::await(app.db.run([](SqlConnection &c) { return c.scalar("PRAGMA user_version").toInt(); })), 30);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
