/*
 * Drives the sync settings screen and its cards over a test server and checks the shown texts, the
 * routes, what is stored and what reached the server. A test puts accounts and companies on the
 * server or the device first, then opens the screen through openSettings(), because the binding
 * made on opening works with what it finds at that moment. From there clicks and keys go in at the
 * widgets, and results are read back from the widgets, the controller, the settings store and the
 * server's request log. Much of that work ends in the event loop, so later results are awaited
 * with QTRY macros and signal spies, while a plain compare after a click asserts that the effect
 * is immediate. Two tests, statusCard() and askToJoinStandsUnderTheRefusal(), use no server and
 * hand a made-up SyncState to a bare card.
 */
#include "account_screen_fixture.h"

#include "core/settings/setting_keys.h"
#include "core/storage/app_paths.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/sync_status_banner.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/presentation/companies_joined_note.h"
#include "features/sync/presentation/join_company_screen.h"
#include "features/sync/presentation/photo_quality_card.h"
#include "features/sync/presentation/sync_mode_card.h"
#include "features/sync/presentation/sync_settings_screen.h"
#include "features/sync/presentation/sync_status_card.h"
#include "support/company_devices.h"
#include "support/enabled_state.h"
#include "support/scoped_language.h"
#include "support/state_recorder.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace kelmor;
using devserver::ScriptedReply;
using Body = SyncSettingsScreen::Body;

// Both types travel as QVariant through QTest::addColumn and QFETCH, which works only for types
// known to the meta-type system. The declarations stand outside the namespaces and before the
// first use, as the macro requires.
Q_DECLARE_METATYPE(kelmor::SyncState)
Q_DECLARE_METATYPE(kelmor::SyncStatusCard::Context)

namespace {

const QString kEmail = QStringLiteral("engineer@example.ru");
const QString kPassword = QStringLiteral("engineer-pw-1");
// Given to the server's company and, where a test wants the two to meet, to the device's company
// as well. Equal numbers make them one organisation's or, for an account outside it, bring the
// refusal.
const QString kInn = QStringLiteral("7707083893");

// Builds the state a card would get from the controller. The direction counts only when there are
// files: stateOf(Syncing, nullopt, 1, 3) gives an upload at 1 of 3, while a total of 0 gives no
// transfer at all, whatever direction was passed.
SyncState stateOf(SyncPhase phase, std::optional<SyncSummary> summary = std::nullopt, qint64 processed = 0,
                  qint64 total = 0, FileTransfer transfer = FileTransfer::Upload)
{
    SyncState state;
    state.phase = phase;
    state.summary = summary;
    state.fileTransfer = total > 0 ? transfer : FileTransfer::None;
    state.filesProcessed = processed;
    state.filesTotal = total;
    // The error text goes with the Error phase alone, so a state of another phase made here
    // carries none. The card puts "Ошибка: " before it, which is why the prefix is missing here.
    if (phase == SyncPhase::Error)
        state.error = QStringLiteral("Сервер недоступен");
    return state;
}

// Reads past the screen, straight from the store, so a test sees what was kept and not what a
// widget shows. A key that was not stored comes back as an empty string and cannot be told from
// one stored empty.
QString storedSetting(test::AccountScreenFixture &f, const QString &key)
{
    return test::await(f.providers.sync.syncConfigStoreProvider.read().readSetting(key)).value_or(QString());
}

// The sync settings over the test server: signed out, or signed in to an account that
// works in a company of its own (with this device's matching company active when
// `localCompany`).
// What a screen started goes on after it closed (it reads the account again after a
// sign-in that led away); the account fixture waits for it before the services go.
struct SettingsFixture : test::AccountScreenFixture {
    // An account that belongs to no company yet, signed in here.
    void signInWithoutCompany()
    {
        // The account has to be on the server before the sign-in, which is refused otherwise. No
        // company is made on either side, so the sync that follows has nothing to bind to.
        server.createAccount(kEmail, kPassword);
        test::await(controller().signIn(server.baseUrl(), kEmail, kPassword));
    }

    // Makes the server's company and, when asked, one on the device with the same name and tax
    // number. The device's company is saved before the sign-in, so it is already the active one
    // when the account and the device first meet. With false the device starts with no company
    // made here.
    void signInWithCompany(bool localCompany, const QString &name = QStringLiteral("Ромашка"))
    {
        server.createCompanyAccount(kEmail, kPassword, name, kInn);
        if (localCompany)
            test::await(repositories.companyProfiles().save(std::nullopt, name, {.inn = kInn, .makeActive = true}));
        test::await(controller().signIn(server.baseUrl(), kEmail, kPassword));
    }

    // Opens the screen and waits until its preparation after the first frame has ended.
    SyncSettingsScreen *openSettings()
    {
        // The current screen is read right after go(), so the route has to have put it in place by
        // then. Any other screen, such as one a redirect led to, fails the cast and gives null.
        router->go(QStringLiteral("/settings/sync"));
        auto *screen = qobject_cast<SyncSettingsScreen *>(router->currentScreen());
        if (!screen)
            return nullptr;
        // The signal comes after the first frame, so a spy made once the screen exists is still in
        // time. Making it later, after something has run the event loop, could miss the signal and
        // wait out the whole limit.
        QSignalSpy prepared(screen, &SyncSettingsScreen::prepared);
        // Both conditions are needed: the preparation has ended and the body is no longer the
        // loading one. A failure is told by null and not by a QVERIFY in here, which would leave
        // this helper only; callers must check the pointer before they use it.
        if (!prepared.wait(kWaitMs) ||
            !QTest::qWaitFor([screen] { return screen->body() != Body::Loading; }, kWaitMs))
            return nullptr;
        return screen;
    }
};

// The home tab the router shows at "/dashboard".
DashboardScreen *dashboardShown(test::AccountScreenFixture &f)
{
    // The dashboard is looked up among the children of the routed widget, since that widget is a
    // container around the tabs. Going there also leaves the settings, so a later openSettings()
    // opens them anew.
    f.router->go(QStringLiteral("/dashboard"));
    QWidget *shown = f.router->currentScreen();
    return shown ? shown->findChild<DashboardScreen *>() : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table for its namesake, which then runs once for each row. Tests that need the application build
// their own fixture, so they share no server, store or router and do not depend on this order.
class TestSyncSettingsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusCard_data();
    void statusCard();
    void storedAddressPrefillsTheForm_data();
    void storedAddressPrefillsTheForm();
    void plainHttpAddressSendsNothing();
    void registerLabelTakesASecondLineWhenNarrow_data();
    void registerLabelTakesASecondLineWhenNarrow();
    void signIn_data();
    void signIn();
    void withoutCompanyOnlySyncWaits();
    void askToJoinStandsUnderTheRefusal_data();
    void askToJoinStandsUnderTheRefusal();
    void joinScreenFromSettingsLeadsBack_data();
    void joinScreenFromSettingsLeadsBack();
    void refusedTaxNumberOffersTheRequest();
    void acceptedRequestReplacesTheRefusal_data();
    void acceptedRequestReplacesTheRefusal();
    void runShowsWhatItDid();
    void joinedCompanyIsReadyToSync_data();
    void joinedCompanyIsReadyToSync();
    void syncNowShowsTheRun();
    void receivedFilesAreToldAsReceived_data();
    void receivedFilesAreToldAsReceived();
    void ownCompanyBecomingTheOrganisationsIsToldOnce();
    void companyLineKeepsItsTaxNumber_data();
    void companyLineKeepsItsTaxNumber();
    void modeCardShowsTheStoredChoice_data();
    void modeCardShowsTheStoredChoice();
    void modeChangesAreStoredInOrder();
    void signOut_data();
    void signOut();
};

// The rows settle which text wins when several would fit. A temporary password goes before
// everything, even a running sync; a missing company goes before the last summary; after those the
// phase decides. The warning about stuck rows stands apart from this and shows beside any of the
// texts tried here.
void TestSyncSettingsScreen::statusCard_data()
{
    QTest::addColumn<SyncState>("state");
    QTest::addColumn<SyncStatusCard::Context>("context");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("progressMaximum"); // -1: no bar, 0: indeterminate
    QTest::addColumn<int>("progressValue");
    QTest::addColumn<bool>("canPress");
    // How many changes the server does not take; 0 expects no warning, and another number has to
    // appear in the warning's text.
    QTest::addColumn<int>("stuck");

    // The values are positional: the server's address, then a flag that is true only when a run is
    // possible, then one for a temporary password still to be changed. With the first flag false
    // the card asks for a company, unless the second is true, as in mustChange, and the password
    // text takes its place.
    const SyncStatusCard::Context ready{QStringLiteral("https://sync.example.ru"), true, false};
    const SyncStatusCard::Context noCompany{QStringLiteral("https://sync.example.ru"), false, false};
    const SyncStatusCard::Context mustChange{QStringLiteral("https://sync.example.ru"), false, true};
    // Different numbers in the first five places, so that two fields mixed up in the text would
    // show. In order they are sent 1, conflicts 2, received 3, files up 4 and files down 5, while
    // the text names the received before the conflicts. The last place, 0, is the stuck count.
    const SyncSummary summary{1, 2, 3, 4, 5, 0};
    SyncSummary stuckSummary = summary;
    stuckSummary.stuck = 2;
    const QString companyHint = QStringLiteral("Создайте компанию в разделе «Компании» и сделайте её активной — "
                                               "синхронизация пойдёт с её данными автоматически.");
    const QString summaryText = QStringLiteral("Отправлено 1, получено 3, конфликтов 2, файлы ↑4 ↓5");

    // With no files counted there is nothing to measure, so the bar is shown with a maximum of 0,
    // which Qt draws as a busy indicator.
    QTest::newRow("syncing, nothing to upload") << stateOf(SyncPhase::Syncing) << ready
                                                << QStringList{QStringLiteral("Синхронизация…")} << 0 << 0 << false << 0;
    // Here the bar takes its range from the total and its value from the files done: 1 of 3 gives
    // a maximum of 3 and a value of 1. The button stays off for as long as the run goes on.
    QTest::newRow("syncing, 1 of 3 files") << stateOf(SyncPhase::Syncing, std::nullopt, 1, 3) << ready
                                           << QStringList{QStringLiteral("Отправка файлов: 1 из 3")} << 3 << 1 << false
                                           << 0;
    // The same counting as for an upload; only the verb of the line tells the direction.
    QTest::newRow("receiving, 2 of 5 files")
        << stateOf(SyncPhase::Syncing, std::nullopt, 2, 5, FileTransfer::Download) << ready
        << QStringList{QStringLiteral("Получение файлов: 2 из 5")} << 5 << 2 << false << 0;
    // Idle with no summary would read as "ready to synchronise". The flag replaces that text,
    // since data from a backup lacks what was changed after it, and leaves the button on so that
    // the user can fetch the rest.
    SyncState restored = stateOf(SyncPhase::Idle);
    restored.restoredBehind = true;
    QTest::newRow("restored, no run yet")
        << restored << ready
        << QStringList{QStringLiteral("Данные восстановлены из резервной копии. Синхронизируйте, чтобы получить "
                                      "изменения, сделанные после неё.")}
        << -1 << 0 << true << 0;
    // A failure hides the bar and leaves the button on, so the run can be tried again.
    QTest::newRow("failed") << stateOf(SyncPhase::Error) << ready
                            << QStringList{QStringLiteral("Ошибка: Сервер недоступен")} << -1 << 0 << true << 0;
    QTest::newRow("never run") << stateOf(SyncPhase::Idle) << ready
                               << QStringList{QStringLiteral("Готово к синхронизации с активной компанией")} << -1 << 0
                               << true << 0;
    QTest::newRow("last run") << stateOf(SyncPhase::Idle, summary) << ready << QStringList{summaryText} << -1 << 0 << true
                              << 0;
    // A summary of an earlier run is at hand but is not shown: without a company the hint on how
    // to get one matters more, and the button is off.
    QTest::newRow("no company") << stateOf(SyncPhase::Idle, summary) << noCompany << QStringList{companyHint} << -1 << 0
                                << false << 0;
    // The phase says Syncing, yet neither the progress text nor the bar may show: the password has
    // to be changed first, and a bar beside that request would contradict it.
    QTest::newRow("temporary password")
        << stateOf(SyncPhase::Syncing) << mustChange
        << QStringList{QStringLiteral("Смените временный пароль, затем повторите синхронизацию.")} << -1 << 0 << false
        << 0;
    // The summary still held is that of the run before. Its warning stays up during the new run,
    // until that run has a summary of its own to tell.
    QTest::newRow("stuck rows while a new run goes on")
        << stateOf(SyncPhase::Syncing, stuckSummary) << ready << QStringList{QStringLiteral("Синхронизация…")} << 0 << 0
        << false << 2;
    QTest::newRow("stuck rows without a company") << stateOf(SyncPhase::Idle, stuckSummary) << noCompany
                                                  << QStringList{companyHint} << -1 << 0 << false << 2;
}

// The card stands alone, without a router or a server: showState() gets all it needs in its two
// arguments, and the texts can be read at once after it.
void TestSyncSettingsScreen::statusCard()
{
    QFETCH(SyncState, state);
    QFETCH(SyncStatusCard::Context, context);
    QFETCH(QStringList, lines);
    QFETCH(int, progressMaximum);
    QFETCH(int, progressValue);
    QFETCH(bool, canPress);
    QFETCH(int, stuck);
    SyncStatusCard card;
    card.showState(state, context);
    QCOMPARE(card.serverLine(), QStringLiteral("Сервер: https://sync.example.ru"));
    QCOMPARE(card.shownLines(), lines);
    // The card is not shown in this test, so isVisible() would be false for every child.
    // isHidden() tells whether the bar itself was hidden, which is what the card decides.
    QCOMPARE(!card.progressBar()->isHidden(), progressMaximum >= 0);
    if (progressMaximum >= 0)
        QCOMPARE(card.progressBar()->maximum(), progressMaximum);
    // The value is compared only for a bar with a range. An indeterminate or absent bar has no
    // position, and the 0 those rows carry is a filler.
    if (progressMaximum > 0)
        QCOMPARE(card.progressBar()->value(), progressValue);
    QCOMPARE(card.syncButton()->isEnabled(), canPress);
    if (stuck == 0) {
        QVERIFY(card.stuckWarning().isEmpty());
    } else {
        QCOMPARE(card.stuckWarning(),
                 QStringLiteral("Сервер не принимает изменений: %1. Остальное отправлено. Откройте эти записи и "
                                "сохраните заново — попытки начнутся сначала.")
                     .arg(stuck));
        // The colour is read from the label's palette. An application style sheet could replace
        // it, so this compare needs the default looks, which
        // registerLabelTakesASecondLineWhenNarrow() puts back after itself.
        QCOMPARE(card.stuckWarningLabel()->palette().color(QPalette::WindowText), QColor(QStringLiteral("#FF8F00")));
    }
}

// A stored address of nothing but blanks counts as none, and both fall back to the built-in one.
// In the fixture that is the test server's address, as the compare in the test shows.
void TestSyncSettingsScreen::storedAddressPrefillsTheForm_data()
{
    QTest::addColumn<QString>("stored"); // null: none stored
    QTest::addColumn<bool>("builtIn");
    QTest::newRow("blanks around") << QStringLiteral("  https://sync.example.ru/  ") << false;
    QTest::newRow("blank") << QStringLiteral("   ") << true;
    QTest::newRow("none") << QString() << true;
}

void TestSyncSettingsScreen::storedAddressPrefillsTheForm()
{
    QFETCH(QString, stored);
    QFETCH(bool, builtIn);
    SettingsFixture f;
    // Null and blank differ here: the row with three blanks is stored as it stands, while the null
    // row leaves the setting untouched. Testing for an empty string would give the same rows but
    // hide that difference.
    if (!stored.isNull())
        test::await(f.providers.sync.syncConfigStoreProvider.read().setBaseUrl(stored));
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::SignIn);
    QCOMPARE(screen->addressField()->text(), builtIn ? f.server.baseUrl() : stored.trimmed());
    // The status card belongs to the signed-in body. While the sign-in form shows there is none,
    // so code that uses statusCard() has to check the body or the pointer first.
    QVERIFY(!screen->statusCard());

    screen->registerButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/sync/register"));
}

void TestSyncSettingsScreen::registerLabelTakesASecondLineWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::newRow("400") << 400 << 2;
    QTest::newRow("1400") << 1400 << 1;
}

// The sign-in form's "register the organisation" label is longer than a 400 px window
// leaves it: it breaks onto a second line there and shows whole, inside the card.
void TestSyncSettingsScreen::registerLabelTakesASecondLineWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(int, lines);
    // In the application's looks, which set the widths and heights the texts need; the
    // other tests of this file check colours set on widgets that its style sheet would
    // replace, so the looks go again at the end.
    const QString styleSheet = qApp->styleSheet();
    // Taken together with the style sheet before the theme is applied, since both are changed
    // application-wide and both have to go back.
    const QPalette palette = QApplication::palette();
    ThemeApplier::apply(AppTheme::light());
    // Runs on every way out, including the return a failed check makes, so a failure here cannot
    // spoil the tests after it. It is declared before the fixture and is therefore destroyed after
    // it: the widgets are gone before the looks change under them. The copies it refers to were
    // declared earlier still and outlive it.
    const auto restoreLooks = qScopeGuard([&] {
        qApp->setStyleSheet(styleSheet);
        QApplication::setPalette(palette);
    });
    SettingsFixture f;
    // The size is set before the screen opens and the window is shown, because a hidden widget
    // gets no final layout and the label is broken by the width it was really given.
    f.router->resize(width, 800);
    f.router->show();
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::SignIn);
    ElidedButton *button = screen->registerButton();
    QCOMPARE(button->label(), QStringLiteral("Зарегистрировать организацию по коду"));
    // The shown text carries its own line breaks, so lines are the breaks plus one: one '\n' at
    // 400 px makes 2, none at 1400 px makes 1. The retry gives the layout time to hand the button
    // its width.
    QTRY_COMPARE_WITH_TIMEOUT(button->shownText().count(QLatin1Char('\n')) + 1, lines, f.kWaitMs);
    // Breaking must not be mixed with cutting: the two lines together have to hold the label in
    // full, and a label shown in full gets no tooltip repeating it.
    QVERIFY2(button->showsWholeLabel(), qPrintable(button->shownText()));
    QVERIFY(button->toolTip().isEmpty());
    // As high as its lines: the row gave it the height they need.
    QCOMPARE(button->height(), button->heightForWidth(button->width()));
    // The button's right edge, put into the screen's coordinates, may not pass the screen's own: a
    // row too wide for the window would otherwise be cut at the side while the label still counted
    // as whole.
    QVERIFY(button->mapTo(screen, QPoint(button->width(), 0)).x() <= screen->width());
}

void TestSyncSettingsScreen::plainHttpAddressSendsNothing()
{
    SettingsFixture f;
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    // An http address of another host. The test server is reached from the same computer, so this
    // rule does not get in the way of the other tests.
    screen->addressField()->setText(QStringLiteral("http://example.com"));
    screen->emailField()->setText(kEmail);
    QTest::keyClicks(screen->passwordField(), kPassword);
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    // Read straight after the key press with no waiting: the address is checked before the sign-in
    // starts any work.
    QCOMPARE(screen->addressError(), QStringLiteral("Нужен адрес https:// (http — только для этого компьютера)"));
    // Lets whatever might have been started in the background come to its end. Without it the
    // count of 0 requests below could be true merely because a request had not gone out yet.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->isBusy());
    // The caret goes to the field that has to be corrected, although Return was pressed in the
    // password field.
    QVERIFY(screen->addressField()->hasFocus());
    QCOMPARE(f.server.requests().size(), 0);
}

// Each row names where the sign-in ends. A temporary password leads away to the change screen, a
// wrong one stays on the form, and a null message means that the message is not checked for that
// row.
void TestSyncSettingsScreen::signIn_data()
{
    QTest::addColumn<QString>("account"); // "company", "temporary", "wrong password"
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("message"); // the start of the shown message
    QTest::newRow("company account") << "company" << "/settings/sync" << "Подключено";
    QTest::newRow("temporary password") << "temporary" << "/auth/change-password" << QString();
    QTest::newRow("wrong password") << "wrong password" << "/settings/sync" << "Ошибка входа: SyncApiException(401)";
}

void TestSyncSettingsScreen::signIn()
{
    QFETCH(QString, account);
    QFETCH(QString, location);
    QFETCH(QString, message);
    SettingsFixture f;
    QString password = kPassword;
    // The server makes up the temporary password itself, so it has to be taken from the sign-up
    // and cannot be the constant.
    if (account == QLatin1String("temporary"))
        password = f.server.signupAccount(kEmail);
    else
        f.server.createCompanyAccount(kEmail, kPassword, QStringLiteral("Ромашка"));
    // The account exists by now, with another password. The 401 therefore comes from the password
    // alone and not from an unknown address.
    if (account == QLatin1String("wrong password"))
        password = QStringLiteral("not-the-password");

    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QPointer<SyncSettingsScreen> guard(screen);
    // Blanks are put around the address on purpose. The setting and the server line checked
    // further down have to hold it without them.
    screen->addressField()->setText(QStringLiteral("  ") + f.server.baseUrl() + QStringLiteral(" "));
    QTest::keyClicks(screen->emailField(), QStringLiteral(" Engineer@Example.ru "));
    QTest::keyClicks(screen->passwordField(), password);
    // Made before the click, because the busy state may come and go before the test looks again.
    // It notes the register button each time busyChanged is told, which shows that the button is
    // off while a sign-in is under way.
    test::StateRecorder<QString> states(screen, &SyncSettingsScreen::busyChanged, [screen] {
        return QStringLiteral("%1, register %2")
            .arg(screen->isBusy() ? "busy" : "idle", test::enabledState({screen->registerButton()}));
    });
    screen->signInButton()->click();

    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), location, f.kWaitMs);
    // Only the start is compared: the failure's text goes on after the status code. The retry is
    // needed since the message may come later than the route.
    if (!message.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(f.message().startsWith(message), f.kWaitMs);
    // value(0) gives an empty string when nothing was recorded, so a missing signal fails the
    // compare instead of reading past the end of the list.
    QCOMPARE(states.states().value(0), QStringLiteral("busy, register off"));
    // The screen is touched again only where the sign-in stays on it. With a temporary password
    // the router has led away, so that case ends with the route and the recorded states.
    if (account == QLatin1String("company")) {
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::SignedIn, f.kWaitMs);
        QVERIFY(!screen->isBusy());
        QCOMPARE(storedSetting(f, QString::fromLatin1(setting_keys::kSyncBaseUrl)), f.server.baseUrl());
        QCOMPARE(screen->statusCard()->serverLine(), QStringLiteral("Сервер: ") + f.server.baseUrl());
    } else if (account == QLatin1String("wrong password")) {
        QCOMPARE(screen->body(), Body::SignIn);
        QVERIFY(!screen->isBusy());
    }
}

void TestSyncSettingsScreen::withoutCompanyOnlySyncWaits()
{
    SettingsFixture f;
    f.signInWithoutCompany();
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::SignedIn);
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("Не выбрана — откройте «Компании»"), test::AccountScreenFixture::kWaitMs);
    QCOMPARE(screen->companyCard()->wrappedSubtitleLabel()->text(), screen->companyLabel());
    // The button waits for a company, and the card's first line tells how to get one. The rest of
    // the screen may not wait with it, which the steps below show.
    QVERIFY(!screen->statusCard()->syncButton()->isEnabled());
    QVERIFY(screen->statusCard()->shownLines().first().startsWith(QStringLiteral("Создайте компанию")));
    QVERIFY(screen->passwordCard()->isHidden());

    // Mode and photo cards still work.
    SyncModeCard *mode = screen->modeCard();
    PhotoQualityCard *photo = screen->photoCard();
    QTRY_VERIFY_WITH_TIMEOUT(mode->isLoaded() && photo->isLoaded(), test::AccountScreenFixture::kWaitMs);
    // The spy has to stand before the click: the signal may be sent while click() is still
    // running, and a spy made after it would wait for a second one that does not come.
    QSignalSpy stored(mode, &SyncModeCard::changesStored);
    mode->modeButton(SyncMode::Manual)->click();
    // A quick database may have stored it before the click returns.
    QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), f.kWaitMs);
    QCOMPARE(storedSetting(f, QString::fromLatin1(setting_keys::kSyncMode)), QStringLiteral("manual"));
    // The card changes at once and the store follows. That is why the card's profile is compared
    // directly and the stored one with a retry, which reads the store afresh on each try.
    photo->profileButton(PhotoQualityProfile::Economy)->click();
    QCOMPARE(photo->profile(), PhotoQualityProfile::Economy);
    QTRY_COMPARE_WITH_TIMEOUT(test::await(f.repositories.preferences().photoQuality()), PhotoQualityProfile::Economy, test::AccountScreenFixture::kWaitMs);

    // The company card has to work without a mouse: with the focus on it, Return opens the company
    // list.
    screen->companyCard()->setFocus();
    QTest::keyClick(screen->companyCard(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/companies"));
}

// The request is offered when three things hold together: the run has failed, it failed because
// the tax number is taken, and the account is in no company. Each of the last three rows takes one
// of them away and expects no offer.
void TestSyncSettingsScreen::askToJoinStandsUnderTheRefusal_data()
{
    QTest::addColumn<SyncState>("state");
    QTest::addColumn<bool>("withoutCompany");
    QTest::addColumn<bool>("offered");
    SyncState refused = stateOf(SyncPhase::Error);
    refused.companyInnTaken = true;
    // A copy that keeps the flag and the error text but is in the Syncing phase. A new run may yet
    // turn out otherwise, so the old refusal no longer carries the offer.
    SyncState refusedBefore = refused;
    refusedBefore.phase = SyncPhase::Syncing;
    QTest::newRow("refused, no company") << refused << true << true;
    // A request would take an account out of its company.
    QTest::newRow("refused, in a company") << refused << false << false;
    QTest::newRow("another failure") << stateOf(SyncPhase::Error) << true << false;
    QTest::newRow("a new run after the refusal") << refusedBefore << true << false;
}

void TestSyncSettingsScreen::askToJoinStandsUnderTheRefusal()
{
    QFETCH(SyncState, state);
    QFETCH(bool, withoutCompany);
    QFETCH(bool, offered);
    SyncStatusCard card;
    // The last value says that the account is in no company. It is separate from the second one,
    // which is true in all rows: the device has a company to synchronise even where the account
    // belongs to none.
    card.showState(state, {QStringLiteral("https://sync.example.ru"), true, false, withoutCompany});
    QCOMPARE(!card.askToJoinButton()->isHidden(), offered);
}

// What the user does on the join screen opened from the sync settings.
enum class WayOut { Back, Invitation, WithoutCompany, SignOut };

void TestSyncSettingsScreen::joinScreenFromSettingsLeadsBack_data()
{
    // The enums go through the table as int, which needs no meta-type declaration, and are turned
    // back in the test.
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("body");
    QTest::addColumn<bool>("inCompany");
    QTest::newRow("back") << int(WayOut::Back) << int(Body::SignedIn) << false;
    QTest::newRow("invitation accepted") << int(WayOut::Invitation) << int(Body::SignedIn) << true;
    QTest::newRow("on without a company") << int(WayOut::WithoutCompany) << int(Body::SignedIn) << false;
    QTest::newRow("signed out") << int(WayOut::SignOut) << int(Body::SignIn) << false;
}

// Signed in here to an account in no company: the panel says so and leads, from the
// keyboard, to the join screen the welcome screen leads to; every way out of it comes
// back to the settings, which show what it came to.
void TestSyncSettingsScreen::joinScreenFromSettingsLeadsBack()
{
    QFETCH(int, way);
    QFETCH(int, body);
    QFETCH(bool, inCompany);
    SettingsFixture f;
    // What comes back is the administrator's token. It is used further down to make the
    // invitation, so the invitation is one to "Ромашка".
    const QString admin = f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword,
                                                        QStringLiteral("Ромашка"), kInn);
    f.server.createAccount(kEmail, kPassword);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    // The test goes on by keys and focus, and Qt gives a widget the focus only in an active
    // window. Without this wait the key presses could come too early on a slow desktop.
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    screen->emailField()->setText(kEmail);
    screen->passwordField()->setText(kPassword);
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("Подключено"), f.kWaitMs);
    // The message may come before the panel has been filled, so the card is waited for on its own.
    // Its pointer is tested first, as the retry may look while the card does not exist.
    QTRY_VERIFY_WITH_TIMEOUT(screen->body() == Body::SignedIn && screen->joinCompanyCard() &&
                                 screen->joinCompanyCard()->isVisible(),
                             f.kWaitMs);

    screen->joinCompanyCard()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->joinCompanyCard(), Qt::Key_Return);
    // The route carries where it was opened from. That is what brings the ways out of the join
    // screen back to the settings, and there is no tax number in it, so the field has to be empty.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/auth/join?from=settings"));
    auto *join = qobject_cast<JoinCompanyScreen *>(f.router->currentScreen());
    QVERIFY(join);
    QVERIFY(join->findChild<KelmorAppBar *>()->backButton()->isVisible());
    QVERIFY(join->innField()->text().isEmpty());
    switch (WayOut(way)) {
    case WayOut::Back:
        QTest::keyClick(join, Qt::Key_Escape);
        break;
    case WayOut::Invitation:
        // The invitation is made only now, by the administrator's token, and accepted from the
        // keyboard with Return in its own field.
        join->inviteField()->setText(f.server.createInvite(admin));
        QTest::keyClick(join->inviteField(), Qt::Key_Return);
        break;
    case WayOut::WithoutCompany:
        join->findChild<QPushButton *>(QStringLiteral("continueWithoutCompanyButton"))->click();
        break;
    case WayOut::SignOut:
        join->findChild<QPushButton *>(QStringLiteral("signOutButton"))->click();
        break;
    }

    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/sync"), f.kWaitMs);
    // The same object as before, not a new one at the same route: the settings stayed alive under
    // the join screen. The pointer taken at the start may therefore be used on.
    QCOMPARE(f.router->currentScreen(), static_cast<QWidget *>(screen));
    QTRY_COMPARE_WITH_TIMEOUT(int(screen->body()), body, f.kWaitMs);
    // After a sign-out the cards of the signed-in body are gone, so the checks below would have
    // nothing to look at.
    if (body == int(Body::SignIn))
        return;
    if (inCompany) {
        // The joined company arrives with its data and is ready to synchronise.
        QTRY_VERIFY_WITH_TIMEOUT(screen->joinCompanyCard()->isHidden(), f.kWaitMs);
        // The company was never entered on this device. Its name and tax number in the line show
        // that they came from the server once the invitation was accepted.
        QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("Ромашка · ИНН ") + kInn, f.kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->statusCard()->syncButton()->isEnabled(), f.kWaitMs);
    } else {
        // A refresh still under way could hide the card after the check. Waiting for it first
        // makes sure that the card is still there once everything has settled.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(screen->joinCompanyCard()->isVisible());
    }
}

// This device's company has the tax number of a company already on the server, which the
// account is not in: the run is refused with its own text, and beside it the request to
// join that company, the tax number filled in, is one key away.
void TestSyncSettingsScreen::refusedTaxNumberOffersTheRequest()
{
    SettingsFixture f;
    f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword, QStringLiteral("Ромашка"), kInn);
    // The same tax number under another name, "ООО Ромашка" against the server's "Ромашка". The
    // refusal is therefore about the number, and the names tell later which side a text came from.
    test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("ООО Ромашка"),
                                                      {.inn = kInn, .makeActive = true}));
    f.signInWithoutCompany();
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    QVERIFY(screen->joinCompanyCard()->isVisible());
    SyncStatusCard *status = screen->statusCard();
    // The refusal by the binding does not switch the button off; the user can run the sync and
    // gets the same answer again.
    QTRY_VERIFY_WITH_TIMEOUT(status->syncButton()->isEnabled(), f.kWaitMs);

    // The binding as the screen opened was refused so already; a run is refused the same way.
    QSignalSpy finished(&f.controller(), &SyncController::visibleRunFinished);
    // The card already shows the refusal made on opening, so its text cannot tell that the run has
    // ended. The finished signal can, and the state is read after it.
    status->syncButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, f.kWaitMs);
    QCOMPARE(f.controller().state().phase, SyncPhase::Error);
    QCOMPARE(status->shownLines(),
             QStringList{QStringLiteral("Ошибка: Компания с таким ИНН уже зарегистрирована на сервере. Если это ваша "
                                        "организация, выберите её в аккаунте или обратитесь к администратору сервера.")});
    QVERIFY(status->askToJoinButton()->isVisible());
    QCOMPARE(status->askToJoinButton()->text(), QStringLiteral("Отправить заявку в эту компанию"));

    status->askToJoinButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(status->askToJoinButton(), Qt::Key_Return);
    // The tax number goes along in the route, unlike from the join card, where it is left out. The
    // join screen fills its field from it.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/auth/join?from=settings&inn=") + kInn);
    auto *join = qobject_cast<JoinCompanyScreen *>(f.router->currentScreen());
    QVERIFY(join);
    QCOMPARE(join->innField()->text(), kInn);
    // The focus is waited for because the next key goes on from it: with the number filled in and
    // the field focused, a single Return sends the request.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), join->innField(), f.kWaitMs);
    QTest::keyClick(join->innField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("Заявка отправлена. Администратор компании её рассмотрит."),
                              f.kWaitMs);
    // Exactly one: the key must not send the request twice, say once by the field and once by a
    // default button.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/join/request")).size(), 1);
    QCOMPARE(join->pending().size(), 1);
    // The name is the server's, not the "ООО Ромашка" kept on the device, so the list shows the
    // company that was asked.
    QCOMPARE(join->pending().first().name, QStringLiteral("Ромашка"));

    // Opened again, the screen lists the request the account has sent.
    QTest::keyClick(join, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentScreen(), static_cast<QWidget *>(screen), f.kWaitMs);
    // Opened again by the screen's own method. The join pointer is taken afresh after it, since
    // the screen it named before was left with Escape.
    screen->openJoinCompany(false);
    join = qobject_cast<JoinCompanyScreen *>(f.router->currentScreen());
    QVERIFY(join);
    QTRY_COMPARE_WITH_TIMEOUT(join->pending().size(), 1, f.kWaitMs);
    QCOMPARE(join->pending().first().name, QStringLiteral("Ромашка"));
}

// How the refusal of the device's company came.
enum class Refusal { BindingOnOpening, Run };

// Either way the refusal ends up in the same state, but it gets there by different paths: the
// binding on opening needs no click, a run does. Both have to be cleared by the later binding.
void TestSyncSettingsScreen::acceptedRequestReplacesTheRefusal_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("by the binding as the screen opens") << int(Refusal::BindingOnOpening);
    QTest::newRow("by a run") << int(Refusal::Run);
}

// The device's company has the tax number of a server company the account is not in.
// However the refusal came, the card and the dashboard's banner tell it; once the company
// has taken the account's request, the binding as the screen opens again replaces it: the
// note tells what became of the device's company, and the card and the banner agree.
void TestSyncSettingsScreen::acceptedRequestReplacesTheRefusal()
{
    QFETCH(int, refusal);
    SettingsFixture f;
    const QString admin = f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword,
                                                        QStringLiteral("Ромашка"), kInn);
    test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("ООО Ромашка"),
                                                      {.inn = kInn, .makeActive = true}));
    f.signInWithoutCompany();
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    const QStringList refused{QStringLiteral("Ошибка: Компания с таким ИНН уже зарегистрирована на сервере. Если это "
                                             "ваша организация, выберите её в аккаунте или обратитесь к "
                                             "администратору сервера.")};
    // No run has been started here; the text can come only from the binding made while the screen
    // was opening.
    QTRY_COMPARE_WITH_TIMEOUT(screen->statusCard()->shownLines(), refused, f.kWaitMs);
    QVERIFY(screen->statusCard()->askToJoinButton()->isVisible());
    // The run is refused with the very same text, so the spy is what shows that the run took place
    // at all.
    if (refusal == int(Refusal::Run)) {
        QSignalSpy finished(&f.controller(), &SyncController::visibleRunFinished);
        screen->statusCard()->syncButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, f.kWaitMs);
        QCOMPARE(screen->statusCard()->shownLines(), refused);
    }
    DashboardScreen *dashboard = dashboardShown(f);
    QVERIFY(dashboard);
    // The banner on another screen tells the failure too, even where no run was made. The two have
    // to take it from one state, or one of them would go on telling it after the other had
    // stopped.
    QCOMPARE(dashboard->syncBanner()->status().headline, SyncBannerStatus::Headline::LastRunFailed);

    // The request goes through the controller, without the join screen, so nothing in the user
    // interface has a chance to refresh the refusal. Then the administrator accepts it, on the
    // server alone; the device learns of it when the settings open again.
    test::await(f.controller().joinByInn(kInn));
    f.server.acceptJoinRequests(admin);
    screen = f.openSettings();
    QVERIFY(screen);
    CompaniesJoinedNote *note = screen->companiesJoinedNote();
    // The note names both companies: first the device's "ООО Ромашка", then the organisation's
    // "Ромашка" that it has become.
    QTRY_COMPARE_WITH_TIMEOUT(note->text(), QStringLiteral("Компания «ООО Ромашка» на этом устройстве стала компанией "
                                                           "вашей организации «Ромашка»: её документы и сотрудники "
                                                           "теперь в ней."),
                              f.kWaitMs);
    // The ready text takes the place of the error without a run in between, and the offer to send
    // a request goes with it.
    QTRY_COMPARE_WITH_TIMEOUT(screen->statusCard()->shownLines(),
                              QStringList{QStringLiteral("Готово к синхронизации с активной компанией")}, f.kWaitMs);
    QVERIFY(screen->statusCard()->askToJoinButton()->isHidden());
    // Looked up anew: the dashboard found before was left when the settings opened, and its
    // pointer may no longer be good.
    dashboard = dashboardShown(f);
    QVERIFY(dashboard);
    // Only the failure is ruled out. Which other headline the banner shows depends on things that
    // are not the matter of this test.
    QVERIFY(dashboard->syncBanner()->status().headline != SyncBannerStatus::Headline::LastRunFailed);
}

// A run started while the screen is open shows what it did when it ends: a copy of the
// organisation's company, made active here since the binding, folds into the company's
// row before the push. The note names the copy, the company line goes back to the row and
// the card shows the run.
void TestSyncSettingsScreen::runShowsWhatItDid()
{
    SettingsFixture f;
    f.signInWithCompany(true);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    const QString rowLabel = QStringLiteral("Ромашка · ИНН ") + kInn;
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), rowLabel, f.kWaitMs);
    // The binding made the device's own company the organisation's; the user has read it.
    CompaniesJoinedNote *note = screen->companiesJoinedNote();
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), f.kWaitMs);
    // The note from the binding is dismissed so that its text cannot be taken for the one the run
    // is to bring.
    note->findChild<QPushButton *>(QStringLiteral("companiesJoinedDismiss"))->click();
    QVERIFY(note->isHidden());

    // The copy has no tax number, and its name differs from "Ромашка" only in the case of the
    // first letter. The name is thus all there is to match it by, and the letter case must not
    // count.
    test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("ромашка"), {.makeActive = true}));
    // As when the user comes back from the company list.
    screen->refreshCompany();
    // The line has no tax number now, which shows that the copy, and not the company's row, is the
    // active one before the run begins.
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("ромашка"), f.kWaitMs);

    QSignalSpy finished(&f.controller(), &SyncController::visibleRunFinished);
    screen->statusCard()->syncButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, f.kWaitMs);
    QVERIFY(!f.controller().state().error);
    // The lower-case name is that of the copy, so this is a new note and not the dismissed one
    // come back.
    QTRY_COMPARE_WITH_TIMEOUT(note->text(), QStringLiteral("Компания «ромашка» на этом устройстве стала компанией "
                                                           "вашей организации «Ромашка»: её документы и сотрудники "
                                                           "теперь в ней."),
                              f.kWaitMs);
    // Folding the copy in makes the company's row active again, so the line gets its tax number
    // back without another refreshCompany().
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), rowLabel, f.kWaitMs);
    QVERIFY(screen->statusCard()->shownLines().value(0).startsWith(QStringLiteral("Отправлено ")));
}

enum class Joining { Invitation, InvitationWithOwnCompany, TaxNumberAcceptedLater };

void TestSyncSettingsScreen::joinedCompanyIsReadyToSync_data()
{
    QTest::addColumn<int>("joining");
    QTest::newRow("invitation") << int(Joining::Invitation);
    // The account also runs a company of its own, made on another device after this one
    // signed in: two server companies, none on this device.
    QTest::newRow("invitation, a company of one's own on the server") << int(Joining::InvitationWithOwnCompany);
    QTest::newRow("tax number, accepted after the request") << int(Joining::TaxNumberAcceptedLater);
}

// Whatever way the account joined, the device must end with exactly one company, the joined one,
// active and able to synchronise with no step by the user.
void TestSyncSettingsScreen::joinedCompanyIsReadyToSync()
{
    QFETCH(int, joining);
    SettingsFixture f;
    const QString admin = f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword,
                                                        QStringLiteral("Ромашка"), kInn);
    // Asked with the administrator's token before anyone joins. At the end the device's account
    // has to name this same organisation.
    const QString joinedOrg = test::await(SyncApiClient(f.server.baseUrl(), admin).accountInfo()).companies.first().orgId;
    // The token of a second session, kept apart from the device's own sign-in below. The company
    // made with it appears on the server without this device being told.
    const QString elsewhere = f.server.createAccount(kEmail, kPassword);
    test::await(f.controller().signIn(f.server.baseUrl(), kEmail, kPassword));
    if (joining == int(Joining::InvitationWithOwnCompany))
        f.server.createCompanyFor(elsewhere, QStringLiteral("ИП Иванов"));
    // What was sent while preparing does not count. The check for /auth/companies at the end looks
    // only at requests from here on.
    f.server.clearRequests();

    auto *join = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    QVERIFY(join);
    if (joining == int(Joining::TaxNumberAcceptedLater)) {
        QTest::keyClicks(join->innField(), kInn);
        join->requestByInn();
        QTRY_COMPARE_WITH_TIMEOUT(join->pending().size(), 1, f.kWaitMs);
        // The acceptance comes while the join screen is still open. Nothing waits for it there;
        // the settings opened next have to find it out by themselves.
        f.server.acceptJoinRequests(admin);
    } else {
        QTest::keyClicks(join->inviteField(), f.server.createInvite(admin));
        join->acceptInvite();
        // An accepted invitation leads on to the dashboard here, because this route was opened
        // without "from=settings".
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), f.kWaitMs);
    }

    // Nothing made by hand: the joined company is the active one, ready to synchronise.
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("Ромашка · ИНН ") + kInn, f.kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(screen->statusCard()->syncButton()->isEnabled(), f.kWaitMs);
    screen->statusCard()->syncButton()->click();
    // Idle alone would not do, as it is also the phase before a run. Together with a summary it
    // means that a run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(f.controller().state().phase == SyncPhase::Idle && f.controller().state().summary,
                             f.kWaitMs);
    QVERIFY(!f.controller().state().error);

    const QList<CompanyProfile> companies = test::await(f.repositories.companyProfiles().list());
    // One company on the device even in the row where the account has two on the server: the one
    // of its own is not brought in beside the joined one.
    QCOMPARE(companies.size(), 1);
    QVERIFY(companies.first().isActive);
    QCOMPARE(test::await(f.controller().account()).orgId, joinedOrg);
    // The binding selected the joined company and made no other.
    QCOMPARE(f.requestCount(QStringLiteral("/auth/companies")), 0);
    const SyncApiClient engineer =
        test::await(buildSyncApiClient(f.providers.sync.syncConfigStoreProvider.read()));
    // The client is built from what the device has stored, so it speaks as the engineer. Two
    // companies are expected where the account also runs one of its own: joining must not take
    // that away.
    QCOMPARE(test::await(engineer.accountInfo()).companies.size(),
             joining == int(Joining::InvitationWithOwnCompany) ? 2 : 1);
}

void TestSyncSettingsScreen::syncNowShowsTheRun()
{
    SettingsFixture f;
    // A fixed clock makes the time of the last run known in advance. The single digits 9, 5 and 3
    // also show that the time is padded: "09:05:03".
    f.controller().setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 3)); });
    f.signInWithCompany(true);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("Ромашка · ИНН ") + kInn, test::AccountScreenFixture::kWaitMs);
    SyncStatusCard *status = screen->statusCard();
    // A single line: before the first run there is no time to tell, so the line with the last
    // synchronisation is missing.
    QCOMPARE(status->shownLines(), QStringList{QStringLiteral("Готово к синхронизации с активной компанией")});
    QVERIFY(status->syncButton()->isEnabled());

    // Notes the phase and the button together at each change of state, so a button that lags
    // behind its phase would show as a wrong pair.
    test::StateRecorder<QString> states(&f.controller(), &SyncController::stateChanged, [&f, status] {
        return QStringLiteral("%1, button %2")
            .arg(f.controller().state().phase == SyncPhase::Syncing ? "syncing" : "not syncing",
                 test::enabledState({status->syncButton()}));
    });
    status->syncButton()->click();
    // This wait counts on the click having moved the phase to Syncing before it returned. If the
    // run began later, Idle would be met at once and the recorded list would be too short.
    QTRY_COMPARE_WITH_TIMEOUT(f.controller().state().phase, SyncPhase::Idle, f.kWaitMs);
    QCOMPARE(states.changes(), (QStringList{"syncing, button off", "not syncing, button on"}));
    QCOMPARE(status->shownLines().size(), 2);
    QVERIFY(status->shownLines().first().startsWith(QStringLiteral("Отправлено ")));
    QCOMPARE(status->shownLines().last(), QStringLiteral("Последняя синхронизация: 09:05:03"));
    QVERIFY(status->syncButton()->isEnabled());
}

// In both languages %1 stands for the files done and %2 for the total; the test fills them in to
// get the lines it expects.
void TestSyncSettingsScreen::receivedFilesAreToldAsReceived_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("receiving");
    QTest::newRow("ru") << "ru" << QStringLiteral("Получение файлов: %1 из %2");
    QTest::newRow("en") << "en" << QStringLiteral("Receiving files: %1 of %2");
}

// Photographs another device of the account sent come down with this device's run: the
// card tells them as received, one by one, by the way the run reports them, and never
// as sent, since this device sends none.
void TestSyncSettingsScreen::receivedFilesAreToldAsReceived()
{
    QFETCH(QString, language);
    QFETCH(QString, receiving);
    // Declared before the fixture, so it is destroyed after it and the language is still the
    // test's own while the screen goes.
    test::ScopedLanguage shownLanguage;
    SettingsFixture f;
    f.signInWithCompany(true);
    {
        // The other device lives in a block of its own, and is shut down before this device's run
        // begins. The server is then the only place its photographs can come from.
        test::CompanyDevice other(f.server.baseUrl());
        other.signIn(f.server.baseUrl(), kEmail, kPassword);
        other.getReady();
        const QString document = other.newDocument();
        QTemporaryDir sources;
        // Two different pictures, so that they cannot pass for one and the same file. The colour
        // also names the file: red, "#ff0000", becomes "ff0000.jpg".
        for (const QColor &fill : {QColor(Qt::red), QColor(Qt::green)}) {
            const QString path = sources.filePath(fill.name().mid(1) + QStringLiteral(".jpg"));
            QImage picture(QSize(64, 48), QImage::Format_RGB32);
            picture.fill(fill);
            QVERIFY(picture.save(path, "JPG"));
            test::await(other.app.repositories.photos().addFromPath(document, path, std::nullopt, std::nullopt,
                                                                    std::nullopt));
        }
        other.sync();
        // Makes sure that both files are on the server. Otherwise a count that is wrong later on
        // could be due to the sending just as well as to the receiving.
        QCOMPARE(other.lastSummary().uploaded, 2);
    }
    // The root is set for the whole process, and another device has been set up in it since the
    // fixture was. Without pointing it back, the files received could land in a folder that is not
    // this device's.
    AppPaths::initWithRoot(f.root.path());

    // Set before the screen opens, so that its texts are made in this language from the start.
    shownLanguage.set(language);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), QStringLiteral("Ромашка · ИНН ") + kInn, f.kWaitMs);
    SyncStatusCard *status = screen->statusCard();
    QTRY_VERIFY_WITH_TIMEOUT(status->syncButton()->isEnabled(), f.kWaitMs);
    // What the card says of files, and the bar under it, at each step of the run.
    test::StateRecorder<QString> files(&f.controller(), &SyncController::stateChanged, [status] {
        const QString line = status->shownLines().value(0);
        // Picks out the lines that count files, sent ones as much as received ones, so a line
        // telling them as sent would be caught below. The Russian summary says "файлы", not
        // "файлов", and is passed over.
        const bool counted = line.contains(QStringLiteral("файлов")) || line.contains(QStringLiteral("files"));
        return counted ? QStringLiteral("%1 [%2/%3]")
                             .arg(line)
                             .arg(status->progressBar()->value())
                             .arg(status->progressBar()->maximum())
                       : QString();
    });
    status->syncButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.controller().state().phase == SyncPhase::Idle && f.controller().state().summary,
                             f.kWaitMs);
    QCOMPARE(f.controller().state().summary->downloaded, 2);
    // Steps that said nothing of files were recorded as empty strings; without them the list holds
    // the counting alone.
    QStringList told;
    for (const QString &line : files.changes())
        if (!line.isEmpty())
            told.append(line);
    // Fills %1 first and %2 next, then adds the bar: step(1) in Russian is "Получение файлов: 1 из
    // 2 [1/2]". Text and bar are compared as one, so they cannot drift apart.
    const auto step = [&receiving](int done) { return receiving.arg(done).arg(2) + QStringLiteral(" [%1/2]").arg(done); };
    // The counting begins at 0 of 2, before the first file is there, and each file moves it by
    // one; a run that told only its end would give a shorter list.
    QCOMPARE(told, (QStringList{step(0), step(1), step(2)}));
}

void TestSyncSettingsScreen::ownCompanyBecomingTheOrganisationsIsToldOnce()
{
    SettingsFixture f;
    // The device's own company, under another name, was the active one when the device
    // was bound to the organisation's company.
    f.server.createCompanyAccount(kEmail, kPassword, QStringLiteral("Ромашка"), kInn);
    // Neither the name nor a tax number ties this company to "Ромашка". It becomes the
    // organisation's because it is the active one, which is just why the user has to be told.
    test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("ИП Иванов"), {.makeActive = true}));
    test::await(f.controller().signIn(f.server.baseUrl(), kEmail, kPassword));
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    CompaniesJoinedNote *note = screen->companiesJoinedNote();
    QVERIFY(note);
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), f.kWaitMs);
    QCOMPARE(note->text(), QStringLiteral("Компания «ИП Иванов» на этом устройстве стала компанией вашей организации "
                                          "«Ромашка»: её документы и сотрудники теперь в ней."));
    // From the keyboard: the note's button takes it away.
    auto *dismiss = note->findChild<QPushButton *>(QStringLiteral("companiesJoinedDismiss"));
    QVERIFY(dismiss);
    // Put on the button by hand, so the check is that Return presses it, not that Tab leads there.
    dismiss->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dismiss, Qt::Key_Return);
    QVERIFY(!note->isVisible());

    // Told once: the screen opened again says nothing more.
    f.router->go(QStringLiteral("/dashboard"));
    screen = f.openSettings();
    QVERIFY(screen);
    // The note exists even with nothing to say and is merely hidden, so it has to be there before
    // its visibility means anything.
    QVERIFY(screen->companiesJoinedNote());
    // A binding still under way could bring the note up later; its absence counts only once the
    // background work is done.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->companiesJoinedNote()->isVisible());
    // The list of joined companies in the store is empty as well, so the note would not come back
    // after a restart either.
    QVERIFY(test::await(f.providers.sync.syncConfigStoreProvider.read().companiesJoined()).isEmpty());
}

// The window's width and the name's length decide together: the same long name is cut at 400 px
// and whole at 1400 px, while a short one is whole even at 400 px.
void TestSyncSettingsScreen::companyLineKeepsItsTaxNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("whole");
    const QString longName = QStringLiteral(
        "ООО «Северо-Западная сервисная компания гидравлического и горно-шахтного оборудования»");
    const QString spelledOut =
        QStringLiteral("Общество с ограниченной ответственностью «Ромашка-Сервис Северо-Запад»");
    QTest::newRow("long name, 400") << longName << 400 << false;
    QTest::newRow("long name, 1400") << longName << 1400 << true;
    QTest::newRow("legal form spelt out, 1400") << spelledOut << 1400 << true;
    QTest::newRow("short name, 400") << QStringLiteral("Ромашка") << 400 << true;
}

// The company line takes its card's row and a second line before it elides: a wide window
// shows a long name whole; a narrow one elides the name before the tax number, which stays
// whole at the end.
void TestSyncSettingsScreen::companyLineKeepsItsTaxNumber()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(bool, whole);
    SettingsFixture f;
    // The name goes to the server's company and the device's alike, so the binding has no reason
    // to change the line under test.
    f.signInWithCompany(true, name);
    f.router->resize(width, 900);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    const QString taxNumber = QStringLiteral(" · ИНН ") + kInn;
    QTRY_COMPARE_WITH_TIMEOUT(screen->companyLabel(), name + taxNumber, f.kWaitMs);
    ClampedLabel *line = screen->companyCard()->wrappedSubtitleLabel();
    QVERIFY(line);
    QCOMPARE(line->text(), name + taxNumber);
    // The label can break its text only once it has a width, and the company arrives later than
    // the screen. Before both, the list of lines may be empty and lines.last() below would be out
    // of range.
    QTRY_VERIFY_WITH_TIMEOUT(line->width() > 0 && !line->shownLines().isEmpty(), f.kWaitMs);
    // Layout requests still in the queue are carried out now, so the sizes compared below are the
    // final ones and belong to the lines just read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QStringList lines = line->shownLines();
    QCOMPARE(!line->isElided(), whole);
    // The tax number whole at the end, "ИНН" with its digits; a long name gives way before it.
    QVERIFY2(lines.last().endsWith(QStringLiteral("ИНН ") + kInn), qPrintable(lines.join(QLatin1Char('|'))));
    // The name keeps its beginning: what is left out lies between its first letters and the tax
    // number.
    QVERIFY(lines.first().startsWith(name.left(5)));
    // One line where it holds the text, else two, each within the label, all of them shown.
    const bool oneLine = wholeTextWidth(line->font(), line->text()) <= line->contentsRect().width();
    // Whether one line is enough is worked out here from the font and the label's inner width, not
    // written into the table, so the expected count fits whatever font the machine has.
    QCOMPARE(lines.size(), oneLine ? 1 : 2);
    for (const QString &shown : lines)
        QVERIFY(QFontMetrics(line->font()).horizontalAdvance(shown) <= line->contentsRect().width());
    // Room for all the lines, and below it the label's lower edge within the card: a second line
    // must make the card higher and not run out of it.
    QVERIFY(line->height() >= int(lines.size()) * line->fontMetrics().lineSpacing());
    QVERIFY(line->mapTo(screen->companyCard(), QPoint(0, line->height())).y() <= screen->companyCard()->height());
    QVERIFY(line->mapTo(screen, QPoint(line->width(), 0)).x() <= screen->width());
}

// Mode and interval fall back separately. A mode the application does not know becomes the smart
// one, an interval that is no number becomes 30, and a value that is known but not offered leaves
// its group with nothing chosen.
void TestSyncSettingsScreen::modeCardShowsTheStoredChoice_data()
{
    QTest::addColumn<QString>("mode");     // empty: none stored
    QTest::addColumn<QString>("interval"); // empty: none stored
    QTest::addColumn<int>("checkedMode");  // -1: no row
    QTest::addColumn<int>("checkedChip");  // -1: no chip
    QTest::addColumn<bool>("chipsShown");
    QTest::newRow("nothing stored") << QString() << QString() << int(SyncMode::SmartAuto) << 30 << false;
    // A mode that can be stored but has no row here. Choosing another row in its place would show
    // the user a mode that is not the stored one.
    QTest::newRow("wifi only") << "wifi_only" << "30" << -1 << 30 << false;
    QTest::newRow("unknown text") << "hourly" << "30" << int(SyncMode::SmartAuto) << 30 << false;
    QTest::newRow("interval of an hour") << "interval" << "60" << int(SyncMode::Interval) << 60 << true;
    // 45 is a proper number, so it is not replaced by 30; there is just no chip for it.
    QTest::newRow("interval nobody offers") << "interval" << "45" << int(SyncMode::Interval) << -1 << true;
    QTest::newRow("interval not a number") << "interval" << "soon" << int(SyncMode::Interval) << 30 << true;
}

void TestSyncSettingsScreen::modeCardShowsTheStoredChoice()
{
    QFETCH(QString, mode);
    QFETCH(QString, interval);
    QFETCH(int, checkedMode);
    QFETCH(int, checkedChip);
    QFETCH(bool, chipsShown);
    SettingsFixture f;
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    // The settings are written before the card is made, as the card reads them when it loads. An
    // empty column leaves the key unwritten, which is the case of a fresh device.
    if (!mode.isEmpty())
        test::await(store.writeSetting(QString::fromLatin1(setting_keys::kSyncMode), mode));
    if (!interval.isEmpty())
        test::await(store.writeSetting(QString::fromLatin1(setting_keys::kSyncIntervalMinutes), interval));
    SyncModeCard card(store, f.providers.sync.autoSyncCoordinatorProvider.read());
    QTRY_VERIFY_WITH_TIMEOUT(card.isLoaded(), f.kWaitMs);
    for (const SyncMode offered : SyncModeCard::offeredModes())
        QCOMPARE(card.modeButton(offered)->isChecked(), int(offered) == checkedMode);
    // For a mode without a row modeButton() gives null, so callers may not use its result
    // unchecked for modes outside offeredModes().
    QVERIFY(!card.modeButton(SyncMode::WifiOnly));
    QStringList labels;
    // The minutes are the values kept, the labels only their names: 60 reads "1 ч" and 180 reads
    // "3 ч".
    for (const int minutes : SyncModeCard::intervalChoices()) {
        labels.append(card.intervalChip(minutes)->text());
        QCOMPARE(card.intervalChip(minutes)->isChecked(), minutes == checkedChip);
    }
    QCOMPARE(labels, (QStringList{QStringLiteral("15 мин"), QStringLiteral("30 мин"), QStringLiteral("1 ч"),
                                  QStringLiteral("3 ч")}));
    // The chips have their choice even while the row is hidden, as the first row of the table
    // shows: 30 is checked though the mode is not the interval one.
    QCOMPARE(!card.intervalRow()->isHidden(), chipsShown);
}

void TestSyncSettingsScreen::modeChangesAreStoredInOrder()
{
    SettingsFixture f;
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    AutoSyncCoordinator &coordinator = f.providers.sync.autoSyncCoordinatorProvider.read();
    // As the application runs it: the coordinator arms its timer only once started.
    coordinator.start();
    // The coordinator reads the stored mode in the background and has none until then. Waiting
    // keeps that first reading from mixing with the changes made below.
    QTRY_VERIFY_WITH_TIMEOUT(coordinator.mode().has_value(), f.kWaitMs);
    SyncModeCard card(store, coordinator);
    // The card has to be shown and its window active here, unlike in
    // modeCardShowsTheStoredChoice(), because focus and arrow keys are part of the test.
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QTRY_VERIFY_WITH_TIMEOUT(card.isLoaded(), f.kWaitMs);
    QSignalSpy stored(&card, &SyncModeCard::changesStored);

    // From the keyboard: Down from the chosen row chooses the next one.
    // The arrows go by where the rows stand: wait until they are laid out.
    const auto top = [&card](QWidget *row) { return row->mapTo(&card, QPoint()).y(); };
    // Before the layout all rows stand at the same place, and Down would have no next row to find.
    QTRY_VERIFY_WITH_TIMEOUT(top(card.modeButton(SyncMode::Interval)) > top(card.modeButton(SyncMode::SmartAuto)), test::AccountScreenFixture::kWaitMs);
    card.modeButton(SyncMode::SmartAuto)->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == card.modeButton(SyncMode::SmartAuto), test::AccountScreenFixture::kWaitMs);
    QTest::keyClick(card.modeButton(SyncMode::SmartAuto), Qt::Key_Down);
    // The card takes the new mode at once and brings the chips out with it; the store and the
    // timer follow later.
    QCOMPARE(card.mode(), SyncMode::Interval);
    QVERIFY(!card.intervalRow()->isHidden());
    card.intervalChip(180)->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == card.intervalChip(180), test::AccountScreenFixture::kWaitMs);
    QTest::keyClick(card.intervalChip(180), Qt::Key_Space);
    QVERIFY(card.intervalChip(180)->isChecked());
    // Three choices in a row: each is stored and the timer re-armed after the one before.
    // The choices before may already be stored (the waits above run the event loop): only
    // what is told after these clicks counts.
    stored.clear();
    // The two clicks come with no event loop run by the test between them, so the second is made
    // while the first may still be on its way to the store. The last one has to win in the end.
    card.intervalChip(15)->click();
    card.modeButton(SyncMode::Manual)->click();
    QVERIFY(card.intervalRow()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty(), f.kWaitMs);
    QCOMPARE(test::await(store.syncMode()), SyncMode::Manual);
    // The interval is kept although the mode is now manual, so going back to the interval mode
    // finds the user's last choice.
    QCOMPARE(test::await(store.syncIntervalMinutes()), 15);
    QCOMPARE(coordinator.mode(), SyncMode::Manual);
    // Manual means that no timer is armed: the period has no value, not a value of zero.
    QVERIFY(!coordinator.intervalPeriod());

    card.modeButton(SyncMode::Interval)->click();
    // Counted from the clear() above: the two clicks before were told by one signal, and this one
    // brings the second.
    QTRY_COMPARE_WITH_TIMEOUT(stored.size(), 2, f.kWaitMs);
    // 15 minutes, not the default 30 nor the 180 chosen first: the coordinator took the interval
    // stored before the detour through manual.
    QCOMPARE(coordinator.intervalPeriod(), std::optional<std::chrono::milliseconds>(std::chrono::minutes(15)));
}

// How the server takes a sign-out.
enum class SignOutServer { Answers, AnswersWith, NoAnswer, NoAnswerInTime, SessionEndedElsewhere };

// Every message says that the user is signed out here; they differ in what is left on the server.
// After a sign-out here only, access there lasts until it runs out; after one everywhere, the
// other devices are still signed in and the user is told how to try again.
void TestSyncSettingsScreen::signOut_data()
{
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("status"); // the answer's status with AnswersWith
    QTest::addColumn<QString>("message");
    // The common beginning for a sign-out everywhere that did not reach the other devices. The
    // reason and the advice are added to it, so a change here changes all of those messages.
    const QString othersStay = QStringLiteral("Вышли на этом устройстве, но на других устройствах выход не выполнен: ");
    const QString signInAgain = QStringLiteral("Чтобы выйти везде, войдите снова и повторите «Выйти на всех устройствах».");
    const QString hereUnreachable = QStringLiteral("Вышли на этом устройстве, но сервер недоступен — доступ там "
                                                   "останется до истечения срока. Когда появится связь, выйдите на "
                                                   "всех устройствах.");
    const QString everywhereUnreachable =
        othersStay + QStringLiteral("сервер недоступен. Когда появится связь, войдите снова и повторите «Выйти на всех "
                                    "устройствах».");
    const QString hereFailed = QStringLiteral("Вышли на этом устройстве, но на сервере произошла ошибка — доступ там "
                                              "останется до истечения срока. Позже выйдите на всех устройствах.");
    const QString everywhereFailed = othersStay + QStringLiteral("на сервере произошла ошибка. Позже войдите снова и "
                                                                 "повторите «Выйти на всех устройствах».");
    const QString hereRefused =
        QStringLiteral("Вышли на этом устройстве, но сервер отказал — доступ там останется до истечения срока.");
    const QString everywhereRefused = othersStay + QStringLiteral("сервер отказал. ") + signInAgain;

    QTest::newRow("here") << false << int(SignOutServer::Answers) << 0 << QStringLiteral("Выход выполнен");
    QTest::newRow("everywhere") << true << int(SignOutServer::Answers) << 0
                                << QStringLiteral("Вы вышли на всех устройствах");
    // Only a 4xx is a refusal; a 5xx (the server's own, or a gateway's before it) is a failure.
    for (const int status : {400, 403}) {
        QTest::addRow("here, %d", status) << false << int(SignOutServer::AnswersWith) << status << hereRefused;
        QTest::addRow("everywhere, %d", status) << true << int(SignOutServer::AnswersWith) << status
                                                << everywhereRefused;
    }
    // The three statuses share one text. 502 and 503 come with an HTML body in the test, so the
    // message has to be chosen by the status and not by what the body says.
    for (const int status : {500, 502, 503}) {
        QTest::addRow("here, %d", status) << false << int(SignOutServer::AnswersWith) << status << hereFailed;
        QTest::addRow("everywhere, %d", status) << true << int(SignOutServer::AnswersWith) << status
                                                << everywhereFailed;
    }
    // A dropped connection and a server silent for too long read the same to the user: in both
    // cases it is not known to have taken the sign-out.
    QTest::newRow("here, no answer") << false << int(SignOutServer::NoAnswer) << 0 << hereUnreachable;
    QTest::newRow("everywhere, no answer") << true << int(SignOutServer::NoAnswer) << 0 << everywhereUnreachable;
    QTest::newRow("here, no answer in time") << false << int(SignOutServer::NoAnswerInTime) << 0 << hereUnreachable;
    QTest::newRow("everywhere, no answer in time")
        << true << int(SignOutServer::NoAnswerInTime) << 0 << everywhereUnreachable;
    // The server answers, refusing the session another sign-in ended: nothing of it is left
    // there, but this token could end no other session.
    QTest::newRow("here, session ended elsewhere")
        << false << int(SignOutServer::SessionEndedElsewhere) << 0 << QStringLiteral("Выход выполнен");
    QTest::newRow("everywhere, session ended elsewhere")
        << true << int(SignOutServer::SessionEndedElsewhere) << 0
        << othersStay + QStringLiteral("сервер больше не принимает сессию этого устройства. ") + signInAgain;
}

// Sets up how the server will answer, signs out by the button and checks the message, then that
// the device has forgotten the session no matter what the answer was.
void TestSyncSettingsScreen::signOut()
{
    QFETCH(bool, everywhere);
    QFETCH(int, server);
    QFETCH(int, status);
    QFETCH(QString, message);
    SettingsFixture f;
    f.signInWithCompany(false);
    SyncSettingsScreen *screen = f.openSettings();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::SignedIn);
    const QString path = everywhere ? QStringLiteral("/auth/logout-all") : QStringLiteral("/auth/logout");
    // The sign-out gives up on a server that keeps silent after this long.
    const auto timeouts = qScopeGuard([] { SyncApiClient::setDefaultTimeouts({}); });
    // The answers are scripted only after the screen has opened, and for the sign-out path alone,
    // so the sign-in and the loading of the account go on as usual. The guard above puts the time
    // limits back even when a check fails.
    switch (SignOutServer(server)) {
    case SignOutServer::Answers:
        break;
    case SignOutServer::AnswersWith: {
        // A gateway in front of the server answers 502 and 503 in HTML.
        const bool gateway = status == 502 || status == 503;
        f.server.script("POST", path,
                        ScriptedReply{status, gateway ? QByteArrayLiteral("<html><body>Bad gateway</body></html>")
                                                      : QByteArrayLiteral(R"({"detail":"Not allowed"})")},
                        -1);
        break;
    }
    case SignOutServer::NoAnswer: {
        ScriptedReply drop;
        // The connection is closed without an answer, so the failure is there at once and no time
        // limit is involved.
        drop.drop = true;
        f.server.script("POST", path, drop, -1);
        break;
    }
    case SignOutServer::NoAnswerInTime: {
        ScriptedReply hang;
        hang.hang = true;
        f.server.script("POST", path, hang, -1);
        // Short limits keep this row quick. They are defaults of the class and not of one client,
        // so they would hold for later tests too if the guard did not reset them.
        SyncApiClient::setDefaultTimeouts({std::chrono::milliseconds(300), std::chrono::milliseconds(300)});
        break;
    }
    case SignOutServer::SessionEndedElsewhere: {
        // Another sign-in of the same account ends every session of it.
        SyncApiClient other(f.server.baseUrl());
        // The second client needs a token of its own to be let in; logoutAll() with it then ends
        // the device's session as well.
        other.setToken(test::await(other.login(kEmail, kPassword)).accessToken);
        test::await(other.logoutAll());
        const SyncApiClient device =
            test::await(buildSyncApiClient(f.providers.sync.syncConfigStoreProvider.read()));
        // Proves the starting point: the server refuses the token the device has stored, while the
        // screen still shows the account as signed in.
        QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(device.accountInfo()));
        break;
    }
    }
    const int requestsBefore = f.requestCount(path);
    screen->signOutButton(everywhere)->click();
    if (everywhere) {
        // The dialog is looked up right after the click, so it has to be open by then without
        // holding the click up in a loop of its own.
        auto *dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        // Asking comes before doing: nothing may go to the server until the user has confirmed. A
        // sign-out of this device alone is not asked about.
        QCOMPARE(f.requestCount(path), requestsBefore);
        dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), message, f.kWaitMs);
    // More than before, not exactly one more, so a sign-out that tries again after a failure
    // passes too.
    QVERIFY(f.requestCount(path) > requestsBefore);
    // Signed out here whatever the server said.
    QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::SignIn, f.kWaitMs);
    // With the account gone the signed-in cards go as well, and the stored token with them; a
    // restart would begin at the sign-in form.
    QVERIFY(!screen->statusCard());
    QVERIFY(!test::await(f.providers.sync.syncConfigStoreProvider.read().accessToken()));
}

// Makes the QApplication that the widgets need and runs the slots. The include after it brings in
// the meta-object code, which has to be compiled here because the class is declared in this source
// and not in a header.
QTEST_MAIN(TestSyncSettingsScreen)
#include "test_sync_settings_screen.moc"
