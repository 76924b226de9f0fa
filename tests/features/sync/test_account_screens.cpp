/*
 * Drives the account screens with typed keys and clicks against a test server, then checks the
 * route the router ends on, the message shown, the state of the fields and the request bodies the
 * server received. A slot that needs a screen builds its own Fixture, so accounts, the session and
 * scripted replies don't carry over between rows. Accounts and scripted replies have to be in
 * place before the screen acts, because the request goes out on the press itself. Results arrive
 * through the event loop, so checks on them wait up to kWaitMs. Where a request must not happen,
 * the detached tasks usually run out first and the requests are counted afterwards.
 */
#include "account_screen_fixture.h"
#include "support/enabled_state.h"
#include "support/state_recorder.h"

#include "core/settings/setting_keys.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/presentation/company_edit_screen.h"
#include "features/dashboard/presentation/dashboard_brand_title.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/sync/application/device_owner.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/domain/invite_code.h"
#include "features/sync/presentation/account_change_password_screen.h"
#include "features/sync/presentation/account_welcome_screen.h"
#include "features/sync/presentation/join_company_screen.h"
#include "features/sync/presentation/pending_memberships_argument.h"
#include "features/sync/presentation/register_organization_screen.h"
#include "features/sync/presentation/sync_settings_screen.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace kelmor;
using devserver::ScriptedReply;
using Fixture = test::AccountScreenFixture;

namespace {

// Ten characters, so it passes the minimum of eight on the change-password and registration
// screens. The same value creates accounts on the server and is typed into the screens, so the two
// sides match.
const QString kPassword = QStringLiteral("password-1");
// Ten digits, one of the two lengths the join screen accepts (10 or 12), so requests with it get
// past the local check and reach the server.
const QString kInn = QStringLiteral("7707083893");

// The default body is an empty JSON object, so a row that cares about the status alone still sends
// something that parses. The body is taken by value and moved into the reply.
ScriptedReply answer(int status, QByteArray body = "{}")
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Gives the parsed body of the latest request to the path, or a null JSON value when none has
// arrived. Reading a string out of that null value throws, so a request that never came fails the
// test instead of comparing as equal. Call it after something has shown that the request was made.
nlohmann::json lastBody(const Fixture &f, const QString &path)
{
    const auto requests = f.server.requestsTo(path);
    if (requests.isEmpty())
        return nlohmann::json();
    return nlohmann::json::parse(requests.last().body.toStdString());
}

// Clears first, so prefilled text doesn't mix with the new text, then sends one key at a time.
// Validators, length limits and textEdited handlers then act as they do for a user; setText would
// not emit textEdited.
void typeInto(QLineEdit *field, const QString &text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Signs in straight through the controller, as a finished welcome screen would have.
void signIn(Fixture &f, const QString &email, const QString &password)
{
    // Returns once the sign-in has finished, so the caller can open a screen that needs the
    // session on the next line. The account must already exist on the server with this password.
    test::await(f.controller().signIn(f.server.baseUrl(), email, password));
}

// The states of an account that decide where a sign-in leads. They are checked in this order of
// weight: a password that must change comes before everything, then whether there is a company.
enum class Account { MustChange, NoCompanyWithPending, WithCompany };

} // namespace

// Lets QTest carry Account through addColumn and QFETCH. The macro has to stand at global scope,
// which is why the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Account)

class TestAccountScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The screens as the application shows them: their looks come with the style sheet.
    void initTestCase() { ThemeApplier::apply(AppTheme::light()); }
    // Qt Test runs a slot once for each row that the slot of the same name with _data adds, and
    // does not run the _data slots as tests of their own. The names must therefore stay in pairs,
    // and the columns must match the QFETCH names and types.
    void extractsInviteCode_data();
    void extractsInviteCode();
    void signInLeadsOn_data();
    void signInLeadsOn();
    void signInFailureMessage_data();
    void signInFailureMessage();
    void busyScreenIgnoresASecondPress();
    void anotherAccountsUnsentWorkHidesItsAddress();
    void signUpNotice_data();
    void signUpNotice();
    void logoOpensTheServiceSite();
    void welcomeTitleIsExtraBold();
    void welcomeTabOrderFollowsTheScreen_data();
    void welcomeTabOrderFollowsTheScreen();
    void signUpByKeyboardLeadsToSignIn_data();
    void signUpByKeyboardLeadsToSignIn();
    void changePasswordChecks_data();
    void changePasswordChecks();
    void changedPasswordLeadsOn_data();
    void changedPasswordLeadsOn();
    void pendingCardTitle_data();
    void pendingCardTitle();
    void innRequestChecksAndRefusals_data();
    void innRequestChecksAndRefusals();
    void innFieldTakesTwelveDigitsOnly();
    void innRequestShowsTheServersPendingList();
    void inviteOutcome_data();
    void inviteOutcome();
    void refusedInviteLeavesTheFocusOnJoin();
    void signOutReturnsToWelcome();
    void companyMadeOnTheJoinScreenIsTheAccountsCompany();
    void registrationFieldRules_data();
    void registrationFieldRules();
    void registrationOutcome_data();
    void registrationOutcome();
    void registrationOpensOverTheSignedOutForm_data();
    void registrationOpensOverTheSignedOutForm();
    void accountPagesKeepTheirSideMargins_data();
    void accountPagesKeepTheirSideMargins();
};

void TestAccountScreens::extractsInviteCode_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("code");
    QTest::newRow("link with more parameters") << "https://x/j?invite=ABC&y=1" << "ABC";
    QTest::newRow("link ending in the code") << "https://x/j?a=1&invite=ABC" << "ABC";
    QTest::newRow("bare code with blanks") << "  ABC  " << "ABC";
    QTest::newRow("link without the parameter") << " https://x/j?code=ABC " << "https://x/j?code=ABC";
    QTest::newRow("parameter name in other case") << "https://x/j?Invite=ABC" << "https://x/j?Invite=ABC";
    // The percent sequence stays as it is, because the code is cut out as text and not decoded as
    // a URL: "A%20B C" ends at the real blank and gives "A%20B".
    QTest::newRow("not decoded, stops at a blank") << "https://x/j?invite=A%20B C" << "A%20B";
    QTest::newRow("blanks only") << "   " << "";
}

void TestAccountScreens::extractsInviteCode()
{
    QFETCH(QString, pasted);
    QFETCH(QString, code);
    QCOMPARE(extractInviteCode(pasted), code);
}

void TestAccountScreens::signInLeadsOn_data()
{
    QTest::addColumn<Account>("account");
    QTest::addColumn<QString>("location");
    QTest::newRow("temporary password") << Account::MustChange << "/auth/change-password";
    QTest::newRow("no company yet") << Account::NoCompanyWithPending << "/auth/join";
    QTest::newRow("member of a company") << Account::WithCompany << "/dashboard";
}

// The first two cases script the login reply, as they need exact fields in it; the company member
// gets the server's own reply. An account is created in each case.
void TestAccountScreens::signInLeadsOn()
{
    QFETCH(Account, account);
    QFETCH(QString, location);
    Fixture f;
    const QString email = QStringLiteral("owner@example.ru");
    QString password = kPassword;
    switch (account) {
    case Account::MustChange:
        // A company too: the password change comes first all the same.
        f.server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"));
        // The reply names an organisation and also asks for a new password, so a screen that
        // looked at the company first would end on the dashboard and fail the row.
        f.server.script("POST", QStringLiteral("/auth/login"),
                        answer(200, R"({"access_token":"t1","user_id":"u1","org_id":"o1","must_change_password":true})"));
        break;
    case Account::NoCompanyWithPending:
        f.server.createAccount(email, kPassword);
        // The first entry has a readable role_label, the second has just the raw role "manager".
        // The checks at the end expect "Инженер" for the first and an empty label for the second,
        // so the raw value must not be shown in its place.
        f.server.script("POST", QStringLiteral("/auth/login"),
                        answer(200, R"({"access_token":"t1","user_id":"u1","pending":[)"
                                    R"({"org_id":"o1","name":"Acme","role_label":"Инженер"},)"
                                    R"({"org_id":"o2","name":"Beta","role":"manager"}]})"));
        break;
    case Account::WithCompany:
        f.server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"));
        break;
    }
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    QVERIFY(screen);
    typeInto(screen->emailField(), QStringLiteral("  Owner@Example.RU "));
    typeInto(screen->passwordField(), password);
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);

    // The route changes after the reply has come back, so waiting for it also makes sure that the
    // login request is recorded before its body is read.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), location, Fixture::kWaitMs);
    QCOMPARE(lastBody(f, QStringLiteral("/auth/login"))["email"].get<std::string>(), "owner@example.ru");
    if (account == Account::NoCompanyWithPending) {
        // The cast gives null when another screen is current, and the check after it then stops
        // the test before the pointer is used.
        auto *join = qobject_cast<JoinCompanyScreen *>(f.router->currentScreen());
        QVERIFY(join);
        QCOMPARE(join->pending().size(), 2);
        QCOMPARE(join->pending().at(0).name, QStringLiteral("Acme"));
        QCOMPARE(join->pending().at(0).roleLabel, QStringLiteral("Инженер"));
        QCOMPARE(join->pending().at(1).roleLabel, QString());
    }
}

// Status 0 means no scripted reply: the server itself refuses a wrong password. A message that
// ends in a blank is a prefix, because the rest is the text of the error and is not pinned here.
void TestAccountScreens::signInFailureMessage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << 0 << "Неверный email или пароль";
    QTest::newRow("server failure") << 500 << "Не удалось войти (500)";
    // The reply is a success with a body of just "detail", so it lacks the fields a login needs.
    // The failure comes from reading the answer, not from its status.
    QTest::newRow("badly shaped answer") << 200 << "Ошибка входа: ";
}

void TestAccountScreens::signInFailureMessage()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    Fixture f;
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    if (status != 0)
        f.server.script("POST", QStringLiteral("/auth/login"), answer(status, R"({"detail":"boom"})"));
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    typeInto(screen->emailField(), QStringLiteral("a@b.ru"));
    // The wrong password goes with the unscripted row alone. In the other rows the typed password
    // is right, so the message can come from nothing but the scripted reply.
    typeInto(screen->passwordField(), status == 0 ? QStringLiteral("wrong-password") : kPassword);
    screen->signInButton()->click();

    // Waits for the prefix first, then compares the whole text unless the expected message ends in
    // a blank. "Не удалось войти (500)" must match exactly, "Ошибка входа: " may go on. The actual
    // message is printed when the wait fails.
    QTRY_VERIFY2_WITH_TIMEOUT(f.message().startsWith(message), qPrintable(f.message()), Fixture::kWaitMs);
    if (!message.endsWith(QLatin1Char(' ')))
        QCOMPARE(f.message(), message);
    // The message and the end of the busy state are separate events, so each has its own wait.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), test::AccountScreenFixture::kWaitMs);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/auth/welcome"));
    // The fields keep what was typed.
    QCOMPARE(screen->emailField()->text(), QStringLiteral("a@b.ru"));
    QVERIFY(!screen->passwordField()->text().isEmpty());
}

void TestAccountScreens::busyScreenIgnoresASecondPress()
{
    Fixture f;
    f.server.createCompanyAccount(QStringLiteral("a@b.ru"), kPassword, QStringLiteral("Acme"));
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    typeInto(screen->emailField(), QStringLiteral("a@b.ru"));
    typeInto(screen->passwordField(), kPassword);
    // Takes a snapshot at each busyChanged, so the button state is read at the moment of the
    // change and not after the sign-in is over. It has to be set up before the click, or the first
    // change is missed.
    test::StateRecorder<QString> states(screen, &AccountWelcomeScreen::busyChanged, [screen] {
        return QStringLiteral("%1, buttons %2")
            .arg(screen->isBusy() ? "busy" : "idle",
                 test::enabledState({screen->signInButton(), screen->signUpButton()}));
    });
    screen->signInButton()->click();

    // The second presses come before the event loop runs again: the sign-in is under way.
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    // Called directly because a click on a disabled button does nothing and would prove nothing
    // about the method: signUp itself must refuse while a sign-in runs.
    screen->signUp();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), Fixture::kWaitMs);
    // value(0) gives an empty string when nothing was recorded, so a missing signal fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(states.states().value(0), QStringLiteral("busy, buttons off"));
    // A second request started by mistake could still be on its way when the dashboard opens.
    // Letting the detached tasks finish first makes the two counts final.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.requestCount(QStringLiteral("/auth/login")), 1);
    QCOMPARE(f.requestCount(QStringLiteral("/auth/signup")), 0);
}

void TestAccountScreens::anotherAccountsUnsentWorkHidesItsAddress()
{
    Fixture f;
    f.server.createCompanyAccount(QStringLiteral("next@example.ru"), kPassword, QStringLiteral("Acme"));
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    // Together with the next line this sets the scene: the device belongs to another address and
    // holds a document that was never sent. Both are written before the sign-in, which is when the
    // screen looks for them.
    test::await(store.writeSetting(QString::fromLatin1(DeviceOwner::kOwnerKey), QStringLiteral("ivanov@example.ru")));
    test::await(f.repositories.documents().create(DocumentType::DefectReport, std::nullopt, ColumnMap{}));

    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    typeInto(screen->emailField(), QStringLiteral("next@example.ru"));
    typeInto(screen->passwordField(), kPassword);
    screen->signInButton()->click();

    // The dialog turns up later from the event loop, so the search by object name is repeated
    // inside the wait, and the assignment in the condition keeps the pointer once it is found.
    QMessageBox *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = screen->findChild<QMessageBox *>(QStringLiteral("unsentWorkDialog"))),
                             Fixture::kWaitMs);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("На устройстве чужие несохранённые документы"));
    QVERIFY2(dialog->text().startsWith(QStringLiteral("Здесь осталась работа пользователя i•••@example.ru: ")),
             qPrintable(dialog->text()));
    QVERIFY(!dialog->text().contains(QStringLiteral("ivanov")));
    // The screen waits for the dialog.
    QVERIFY(screen->isBusy());
    // The first button declines: the screen becomes idle again and stays on the welcome page, with
    // nobody taken on to the dashboard.
    dialog->buttons().first()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), test::AccountScreenFixture::kWaitMs);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/auth/welcome"));
}

// An empty notice column means that no notice may appear at all, and an empty message column that
// no message may. The status counts just in the rows with a scripted body.
void TestAccountScreens::signUpNotice_data()
{
    QTest::addColumn<QByteArray>("scripted"); // empty: the server's own answer
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("message");
    QTest::newRow("temporary password") << QByteArray() << 200 << "Временный пароль: " << "";
    QTest::newRow("password sent by mail")
        << QByteArray(R"({"account_id":"a1","email_sent":true})") << 200
        << "Если адрес свободен, на New@Example.ru отправлено письмо с временным паролем." << "";
    QTest::newRow("refused") << QByteArray(R"({"detail":"taken"})") << 409 << "" << "Ошибка регистрации (409)";
}

void TestAccountScreens::signUpNotice()
{
    QFETCH(QByteArray, scripted);
    QFETCH(int, status);
    QFETCH(QString, notice);
    QFETCH(QString, message);
    Fixture f;
    if (!scripted.isEmpty())
        f.server.script("POST", QStringLiteral("/auth/signup"), answer(status, scripted));
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    typeInto(screen->emailField(), QStringLiteral(" New@Example.ru "));
    // The address is typed before the page is switched, since one address field serves both pages
    // and must keep its text.
    screen->tabs()->setCurrentIndex(AccountWelcomeScreen::kSignUpPage);
    // Return in the address field acts for the page that is showing, so here it signs up and does
    // not sign in.
    QTest::keyClick(screen->emailField(), Qt::Key_Return);

    // This relies on the key press having set the busy state before it returned. Otherwise the
    // wait would pass at once and the body read next would be missing.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), Fixture::kWaitMs);
    QCOMPARE(lastBody(f, QStringLiteral("/auth/signup"))["email"].get<std::string>(), "new@example.ru");
    QCOMPARE(f.message(), message);
    // A refusal must leave the user on the sign-up page, with the message alone, so that the
    // address can be corrected and sent again.
    if (notice.isEmpty()) {
        QVERIFY(!screen->notice());
        QCOMPARE(screen->currentPage(), AccountWelcomeScreen::kSignUpPage);
        return;
    }
    QVERIFY(screen->notice());
    QVERIFY2(screen->notice()->startsWith(notice), qPrintable(*screen->notice()));
    QCOMPARE(screen->currentPage(), AccountWelcomeScreen::kSignInPage);
    if (scripted.isEmpty()) {
        // The password field holds the temporary password, and it signs in.
        const QString password = screen->passwordField()->text();
        // The expected text is built from what stands in the password field, so this proves that
        // the notice and the field hold the same password.
        QCOMPARE(*screen->notice(), QStringLiteral("Временный пароль: ") + password +
                                        QStringLiteral("\n\nСохраните его и войдите на вкладке «Вход»."));
        // Signing in with the filled password must lead to the change-password page, since a
        // password handed out at sign-up is a temporary one.
        screen->signIn();
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/auth/change-password"),
                                  Fixture::kWaitMs);
    } else {
        // With a password sent by mail the reply carries none, so the field has to stay empty for
        // the user to fill in.
        QVERIFY(screen->passwordField()->text().isEmpty());
    }
}

void TestAccountScreens::logoOpensTheServiceSite()
{
    Fixture f;
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    screen->logoButton()->click();
    // The whole list is compared, so one click must open exactly one address, the service's own.
    // The opener records addresses in place of starting a browser.
    QCOMPARE(f.opener->opened, QList<QUrl>{QUrl(f.server.baseUrl())});
    QCOMPARE(f.message(), QString());
    // From here on the opener reports failure, and the same click must now produce a message.
    f.opener->accept = false;
    screen->logoButton()->click();
    QCOMPARE(f.message(), QStringLiteral("Не удалось открыть сайт"));
}

// The title keeps the extra bold weight through the style sheet's polish, in both themes.
void TestAccountScreens::welcomeTitleIsExtraBold()
{
    // The theme belongs to the whole application, and a failed QCOMPARE returns from the slot
    // early. The guard puts the light theme back on each way out, so later slots don't run in the
    // dark one.
    const auto restoreLight = qScopeGuard([] { ThemeApplier::apply(AppTheme::light()); });
    Fixture f;
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    QVERIFY(screen);
    auto *title = screen->findChild<QLabel *>(QStringLiteral("welcomeTitle"));
    QVERIFY(title);
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        ThemeApplier::apply(theme);
        // A style sheet sets fonts when the widget is polished. Forcing that here means the weight
        // is read after the new theme has been applied, not before.
        title->ensurePolished();
        QCOMPARE(title->font().weight(), QFont::ExtraBold);
        // What is drawn: the heaviest face installed, never the regular one.
        QVERIFY2(QFontInfo(title->font()).weight() >= QFont::Bold,
                 qPrintable(QString::number(QFontInfo(title->font()).weight())));
    }
}

void TestAccountScreens::welcomeTabOrderFollowsTheScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order"); // after the address field
    QTest::newRow("sign in") << int(AccountWelcomeScreen::kSignInPage)
                             << QStringList{"tabs", "password", "sign in"};
    QTest::newRow("sign up") << int(AccountWelcomeScreen::kSignUpPage) << QStringList{"tabs", "sign up"};
}

// Typing starts in the address field. Tab goes down the screen as it reads: the tabs
// before the page they switch; Shift+Tab goes up to the logo.
void TestAccountScreens::welcomeTabOrderFollowsTheScreen()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Fixture f;
    // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
    // null and the key presses below would have no target.
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    // The router starts from another page, so the welcome screen is entered by navigation in a
    // window that is already active and has to take the focus by itself.
    f.router->go(QStringLiteral("/"));
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->emailField(), Fixture::kWaitMs);
    // The keys go to whatever holds the focus and not to the field by name, so the check after it
    // shows that a user can start typing straight away.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ivan@example.ru"));
    QCOMPARE(screen->emailField()->text(), QStringLiteral("ivan@example.ru"));
    screen->showPage(page);

    // Readable names for the controls that may take the focus, so a failed comparison prints the
    // path walked and not a list of pointers.
    const QHash<QWidget *, QString> names{{screen->logoButton(), QStringLiteral("logo")},
                                          {screen->emailField(), QStringLiteral("address")},
                                          {screen->tabs(), QStringLiteral("tabs")},
                                          {screen->passwordField(), QStringLiteral("password")},
                                          {screen->signInButton(), QStringLiteral("sign in")},
                                          {screen->signUpButton(), QStringLiteral("sign up")}};
    // A widget that isn't in the table is reported by its class name, and no focus at all as an
    // empty string. A stray stop in the Tab order can then be seen in the failure output.
    const auto focused = [&names] {
        QWidget *widget = QApplication::focusWidget();
        return names.value(widget, widget ? QString::fromLatin1(widget->metaObject()->className()) : QString());
    };
    QStringList walked;
    // Each Tab is sent to the widget that has the focus at that moment, as the window would do. On
    // the sign-in page the walk goes from the address to the tabs, the password and then the
    // button, three steps for three names.
    for (qsizetype step = 0; step < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(focused());
    }
    QCOMPARE(walked, order);

    // The walk ended on the last button, so the focus is put back on the address field before
    // going upwards. Shift+Tab reaches widgets as Key_Backtab with the Shift modifier, hence that
    // pair.
    screen->emailField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), QStringLiteral("logo"));
}

void TestAccountScreens::signUpByKeyboardLeadsToSignIn_data()
{
    QTest::addColumn<QByteArray>("scripted"); // empty: the server's own answer
    QTest::newRow("temporary password") << QByteArray();
    QTest::newRow("password sent by mail") << QByteArray(R"({"account_id":"a1","email_sent":true})");
}

// Return on the focused "Зарегистрироваться" signs up; the focus then waits where signing
// in goes on: on "Войти" with the temporary password filled, else in the password field.
void TestAccountScreens::signUpByKeyboardLeadsToSignIn()
{
    QFETCH(QByteArray, scripted);
    Fixture f;
    if (!scripted.isEmpty())
        f.server.script("POST", QStringLiteral("/auth/signup"), answer(200, scripted));
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    auto *screen = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), screen->emailField(), test::AccountScreenFixture::kWaitMs);
    QTest::keyClicks(screen->emailField(), QStringLiteral("new@example.ru"));
    QTest::keyClick(screen->emailField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->tabs()));
    // The right arrow moves the tab bar from signing in to signing up while the focus stays on the
    // bar, so the next Tab enters the page that has just been shown.
    QTest::keyClick(screen->tabs(), Qt::Key_Right);
    QTest::keyClick(screen->tabs(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->signUpButton()));
    // Created before the key press so that the first change, to busy, is recorded too.
    test::StateRecorder<bool> busy(screen, &AccountWelcomeScreen::busyChanged, [screen] { return screen->isBusy(); });
    QTest::keyClick(screen->signUpButton(), Qt::Key_Return);

    // Waits for the recorded pair and not for an idle screen, which would also be true before the
    // sign-up began. The exact list further shows that it ran once and not twice.
    QTRY_COMPARE_WITH_TIMEOUT(busy.states(), (QList<bool>{true, false}), Fixture::kWaitMs);
    QCOMPARE(screen->currentPage(), AccountWelcomeScreen::kSignInPage);
    if (!scripted.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->passwordField()));
        return;
    }
    // The temporary password is already filled in, so nothing is left to type and Return on the
    // button finishes the sign-in.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->signInButton()));
    QTest::keyClick(screen->signInButton(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/auth/change-password"),
                              Fixture::kWaitMs);
}

// The rows stand on either side of the limit: seven characters fail and eight pass. Eight blanks
// pass too, because the password is measured as typed, without trimming.
void TestAccountScreens::changePasswordChecks_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message"); // empty: sent to the server
    QTest::newRow("seven characters") << "1234567" << "1234567" << "Пароль должен быть не короче 8 символов";
    QTest::newRow("different repeat") << "12345678" << "12345679" << "Пароли не совпадают";
    QTest::newRow("eight blanks") << "        " << "        " << "";
}

void TestAccountScreens::changePasswordChecks()
{
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    Fixture f;
    // The server returns the temporary password it made up, and the sign-in that follows uses it,
    // so the change-password screen works with a live session.
    const QString temporary = f.server.signupAccount(QStringLiteral("a@b.ru"));
    signIn(f, QStringLiteral("a@b.ru"), temporary);
    auto *screen = f.open<AccountChangePasswordScreen>(QStringLiteral("/auth/change-password"));
    QVERIFY(screen);
    typeInto(screen->passwordField(), password);
    typeInto(screen->repeatField(), repeat);
    QTest::keyClick(screen->repeatField(), Qt::Key_Return);

    if (!message.isEmpty()) {
        QCOMPARE(f.message(), message);
        // A request sent in spite of the failed check might arrive late. The tasks are run out
        // before the count is taken, so that zero really means none.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(!screen->isBusy());
        QCOMPARE(f.requestCount(QStringLiteral("/auth/change-password")), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/auth/join"), Fixture::kWaitMs);
    // The password must arrive just as typed: for the row of blanks the body holds all eight of
    // them.
    QCOMPARE(QString::fromStdString(lastBody(f, QStringLiteral("/auth/change-password"))["new_password"].get<std::string>()),
             password);
}

// An empty answer stands for a refusal with status 503. In the other rows the reply to the
// password change alone decides the next page: with no companies it is the join page, with one it
// is the dashboard.
void TestAccountScreens::changedPasswordLeadsOn_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("pending");
    QTest::newRow("no company")
        << QByteArray(R"({"account_id":"a1","email":"a@b.ru","companies":[],"pending":[{"org_id":"o","name":"Acme"}]})")
        << "/auth/join" << 1;
    QTest::newRow("with a company")
        << QByteArray(R"({"account_id":"a1","email":"a@b.ru","companies":[{"org_id":"o","name":"Acme"}]})") << "/dashboard"
        << 0;
    QTest::newRow("refused") << QByteArray() << "/auth/change-password" << 0;
}

void TestAccountScreens::changedPasswordLeadsOn()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, location);
    QFETCH(int, pending);
    Fixture f;
    const QString temporary = f.server.signupAccount(QStringLiteral("a@b.ru"));
    signIn(f, QStringLiteral("a@b.ru"), temporary);
    // The local variable "answer" hides the helper of the same name, so the helper is called
    // through the global scope. An empty row becomes a 503 with an empty JSON object.
    f.server.script("POST", QStringLiteral("/auth/change-password"),
                    ::answer(answer.isEmpty() ? 503 : 200, answer.isEmpty() ? QByteArray("{}") : answer));
    auto *screen = f.open<AccountChangePasswordScreen>(QStringLiteral("/auth/change-password"));
    typeInto(screen->passwordField(), kPassword);
    typeInto(screen->repeatField(), kPassword);
    screen->saveButton()->click();

    // After a refusal the user must be able to try again, so the screen becomes idle and the typed
    // password is still there.
    if (answer.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("Ошибка (503)"), Fixture::kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), test::AccountScreenFixture::kWaitMs);
        QCOMPARE(screen->passwordField()->text(), kPassword);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), location, Fixture::kWaitMs);
    // The cast is null on the dashboard, where there is no list to compare. On the join page the
    // list must have come along from the reply to the password change.
    if (auto *join = qobject_cast<JoinCompanyScreen *>(f.router->currentScreen()))
        QCOMPARE(join->pending().size(), pending);
}

void TestAccountScreens::pendingCardTitle_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "Заявка на рассмотрении";
    QTest::newRow("two") << 2 << "Заявки на рассмотрении";
}

void TestAccountScreens::pendingCardTitle()
{
    QFETCH(int, count);
    QFETCH(QString, title);
    Fixture f;
    QList<PendingMembership> pending;
    // Names are numbered from 1, so the first line of the card must read "Компания 1 — Инженер".
    for (int i = 0; i < count; ++i)
        pending.append({QStringLiteral("Компания %1").arg(i + 1), QStringLiteral("Инженер")});
    // With no memberships the screen gets an invalid QVariant, as when it is opened without an
    // argument. It must then build no card, rather than a card with an empty title.
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"),
                                             count ? pendingMembershipsArgument(pending) : QVariant());
    QVERIFY(screen);
    if (count == 0) {
        QVERIFY(!screen->pendingCard());
        return;
    }
    QCOMPARE(screen->pendingTitle()->text(), title);
    // Each membership has its own label with this object name, so the number of labels found
    // equals the number of requests.
    const auto lines = screen->pendingCard()->findChildren<QLabel *>(QStringLiteral("pendingLine"));
    QCOMPARE(lines.size(), count);
    QCOMPARE(lines.first()->text(), QStringLiteral("Компания 1 — Инженер"));
}

// Length is checked on the device: 11 digits and an empty field stop there with status 0. Numbers
// of 10 or 12 digits go to the server, and the text then depends on the status it returns, with a
// general text carrying the number for statuses not listed, such as 502.
void TestAccountScreens::innRequestChecksAndRefusals_data()
{
    QTest::addColumn<QString>("inn");
    QTest::addColumn<int>("status"); // 0: no server call expected
    QTest::addColumn<QString>("message");
    QTest::newRow("eleven digits") << "12345678901" << 0 << "ИНН должен содержать 10 или 12 цифр.";
    QTest::newRow("empty") << "" << 0 << "ИНН должен содержать 10 или 12 цифр.";
    QTest::newRow("unknown company") << "1234567890" << 404 << "Компания с таким ИНН не найдена в Kelmor.";
    QTest::newRow("already asked") << "1234567890" << 409 << "Заявка уже отправлена или вы уже в этой компании.";
    QTest::newRow("rejected number") << "123456789012" << 422 << "ИНН указан неверно — проверьте номер.";
    QTest::newRow("other status") << "1234567890" << 502 << "Не удалось отправить заявку (502).";
}

void TestAccountScreens::innRequestChecksAndRefusals()
{
    QFETCH(QString, inn);
    QFETCH(int, status);
    QFETCH(QString, message);
    Fixture f;
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    if (status)
        f.server.script("POST", QStringLiteral("/auth/join/request"), answer(status, R"({"detail":"no"})"));
    // One request is already pending before the attempt. A refusal must not drop it or add a
    // second, which the list size and the singular title confirm below.
    const QList<PendingMembership> before{{QStringLiteral("Acme"), QStringLiteral("Инженер")}};
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"), pendingMembershipsArgument(before));
    typeInto(screen->innField(), inn);
    QTest::keyClick(screen->innField(), Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(f.message(), message, Fixture::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), test::AccountScreenFixture::kWaitMs);
    // Zero for the rows stopped by the length check, one for the rest: a refused request is not
    // sent again by itself.
    QCOMPARE(f.requestCount(QStringLiteral("/auth/join/request")), status ? 1 : 0);
    QCOMPARE(screen->innField()->text(), inn);
    QCOMPARE(screen->pending().size(), 1);
    QCOMPARE(screen->pendingTitle()->text(), QStringLiteral("Заявка на рассмотрении"));
}

void TestAccountScreens::innFieldTakesTwelveDigitsOnly()
{
    Fixture f;
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    // The letter is dropped, and of the 13 digits left the last no longer fits: "12a34567890123"
    // ends as "123456789012". Keys are sent one by one because the rule applies to typing.
    QTest::keyClicks(screen->innField(), QStringLiteral("12a34567890123"));
    QCOMPARE(screen->innField()->text(), QStringLiteral("123456789012"));
}

void TestAccountScreens::innRequestShowsTheServersPendingList()
{
    Fixture f;
    // The company must exist on the server under this number, made by another account, for the
    // request to find it.
    f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword, QStringLiteral("Ромашка"), kInn);
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    QVERIFY(!screen->pendingCard());
    // The leading blank must not reach the server: the body is compared with the bare number
    // below.
    typeInto(screen->innField(), QStringLiteral(" ") + kInn);
    test::StateRecorder<QString> states(screen, &JoinCompanyScreen::busyChanged, [screen] {
        return QStringLiteral("%1, buttons %2")
            .arg(screen->isBusy() ? "busy" : "idle", test::enabledState(screen->buttons()));
    });
    screen->requestByInn();

    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("Заявка отправлена. Администратор компании её рассмотрит."),
                              Fixture::kWaitMs);
    // Exactly two changes are expected, with all the buttons off during the request and on after
    // it. The wait is needed because the message may come before the last change.
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"busy, buttons off", "idle, buttons on"}),
                              Fixture::kWaitMs);
    QCOMPARE(lastBody(f, QStringLiteral("/auth/join/request"))["inn"].get<std::string>(), kInn.toStdString());
    QVERIFY(screen->innField()->text().isEmpty());
    QCOMPARE(screen->pending().size(), 1);
    // This name was never typed on the screen, so it can have come just from the server's answer
    // to the request.
    QCOMPARE(screen->pending().first().name, QStringLiteral("Ромашка"));
    QVERIFY(screen->pendingCard());
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/auth/join"));
    for (QPushButton *button : screen->buttons())
        QVERIFY(button->isEnabled());
}

// An empty message column means that the row succeeds. In the server failure row the code is a
// real one, so the refusal comes from the status and not from the code.
void TestAccountScreens::inviteOutcome_data()
{
    QTest::addColumn<QString>("typed"); // "{code}" stands for a real invitation code
    QTest::addColumn<int>("status");    // scripted status, 0 for the server's own answer
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("location");
    QTest::newRow("blanks only") << "   " << 0 << "Введите код приглашения." << "/auth/join";
    QTest::newRow("link with the code") << "https://kelmor.example/join?invite={code}&utm=mail" << 0 << ""
                                        << "/dashboard";
    QTest::newRow("unknown code") << "NOPE" << 0
                                  << "Приглашение не найдено, уже использовано или истекло. Попросите администратора "
                                     "прислать новое."
                                  << "/auth/join";
    QTest::newRow("server failure") << "{code}" << 500 << "Не удалось вступить (500)." << "/auth/join";
}

void TestAccountScreens::inviteOutcome()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, location);
    Fixture f;
    // The administrator's account comes first, because what this call returns is needed to create
    // the invitation, and the invitation's code is needed for the text typed later.
    const QString admin = f.server.createCompanyAccount(QStringLiteral("boss@example.ru"), kPassword,
                                                        QStringLiteral("Ромашка"));
    const QString code = f.server.createInvite(admin);
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    if (status)
        f.server.script("POST", QStringLiteral("/auth/join/invite"), answer(status));
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    // Puts the generated code in place of the marker. Rows without the marker are typed unchanged.
    typeInto(screen->inviteField(), typed.replace(QStringLiteral("{code}"), code));
    QTest::keyClick(screen->inviteField(), Qt::Key_Return);

    // In the failing rows the location already is the join page, so waiting for it would pass at
    // once. The message is what shows that the attempt is over.
    if (!message.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(f.message(), message, Fixture::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), location, Fixture::kWaitMs);
    if (location == QStringLiteral("/dashboard")) {
        // The typed link must have been cut down to the code alone, without the address or the
        // "utm" parameter that follows it.
        QCOMPARE(lastBody(f, QStringLiteral("/auth/join/invite"))["code"].get<std::string>(), code.toStdString());
        QVERIFY(test::await(f.controller().account()).hasCompany);
        // The company comes with the data fetched after joining; the dashboard then shows it.
        auto *dashboard = f.router->currentScreen()->findChild<DashboardScreen *>();
        QVERIFY(dashboard);
        QTRY_COMPARE_WITH_TIMEOUT(dashboard->brandTitle()->text(), QStringLiteral("Ромашка"), Fixture::kWaitMs);
    } else {
        // Read in this branch alone: after a success the dashboard has taken the place of the join
        // screen, and its pointer should no longer be used.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), test::AccountScreenFixture::kWaitMs);
    }
}

void TestAccountScreens::companyMadeOnTheJoinScreenIsTheAccountsCompany()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    auto *join = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    QVERIFY(join);
    join->findChild<QPushButton *>(QStringLiteral("createCompanyButton"))->click();
    auto *form = qobject_cast<CompanyEditScreen *>(f.router->currentScreen());
    QVERIFY(form);
    // The form loads its contents in the background. The fields are filled after that, so that the
    // load can't write over the values.
    QTRY_VERIFY_WITH_TIMEOUT(form->isLoaded(), Fixture::kWaitMs);
    form->field(QStringLiteral("name"))->setText(QStringLiteral("ООО Ромашка"));
    form->field(QStringLiteral("inn"))->setText(kInn);
    form->field(QStringLiteral("address"))->setText(QStringLiteral("Тверь, Мира 5"));
    form->save();
    // The save leads to the company tab of the dashboard; this route tells it apart from the plain
    // "/dashboard" that a sign-in leads to.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard?tab=company"), Fixture::kWaitMs);
    // The registration runs on after the save.
    QVERIFY(test::waitForDetachedTasks());

    // The company is the active one here and the account's on the server, with what was
    // typed and the server never had kept.
    const QList<CompanyProfile> companies = test::await(f.repositories.companyProfiles().list());
    QCOMPARE(companies.size(), 1);
    QVERIFY(companies.first().isActive);
    QCOMPARE(companies.first().address.value_or(QString()), QStringLiteral("Тверь, Мира 5"));
    // This client is built from the stored settings, so it asks the server as the account signed
    // in on this device. That shows the company exists there and not just in the local database.
    const SyncApiClient client = test::await(buildSyncApiClient(f.providers.sync.syncConfigStoreProvider.read()));
    const AccountInfo account = test::await(client.accountInfo());
    QCOMPARE(account.companies.size(), 1);
    QCOMPARE(account.companies.first().name, QStringLiteral("ООО Ромашка"));
    QCOMPARE(account.companies.first().inn.value_or(QString()), kInn);
    QVERIFY(account.companies.first().isAdmin);

    // The next sign-in goes straight on to the dashboard.
    test::await(f.controller().signOut());
    // No login reply is scripted, so the server itself must now report the company; without one
    // the sign-in would lead to the join page.
    auto *welcome = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
    QVERIFY(welcome);
    typeInto(welcome->emailField(), QStringLiteral("a@b.ru"));
    typeInto(welcome->passwordField(), kPassword);
    QTest::keyClick(welcome->passwordField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), Fixture::kWaitMs);
}

void TestAccountScreens::refusedInviteLeavesTheFocusOnJoin()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    typeInto(screen->inviteField(), QStringLiteral("NOPE"));
    // The buttons are disabled while the request runs; the focus used to pass to the next
    // control after "Join", the tax number field, and stay there.
    QPushButton *join = screen->buttons().first();
    // The focus is moved as a Tab press would move it, and Return then goes to the button. The
    // code was typed before this, since typing belongs to the field.
    join->setFocus(Qt::TabFocusReason);
    QTest::keyClick(join, Qt::Key_Return);
    // Both conditions are needed: the focus can be judged after the buttons are enabled again, and
    // the message shows that a request was really refused.
    QTRY_VERIFY_WITH_TIMEOUT(!f.message().isEmpty() && !screen->isBusy(), Fixture::kWaitMs);
    QCOMPARE(QApplication::focusWidget(), join);
}

void TestAccountScreens::signOutReturnsToWelcome()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("a@b.ru"), kPassword);
    signIn(f, QStringLiteral("a@b.ru"), kPassword);
    auto *screen = f.open<JoinCompanyScreen>(QStringLiteral("/auth/join"));
    screen->findChild<QPushButton *>(QStringLiteral("signOutButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/auth/welcome"), Fixture::kWaitMs);
    // Signing out has two sides, both checked: the device no longer counts as signed in, and the
    // server has been told exactly once.
    QVERIFY(!test::await(f.controller().account()).signedIn);
    QCOMPARE(f.requestCount(QStringLiteral("/auth/logout")), 1);
}

// An empty error means that the value passes. Blanks alone count as empty for the address, the
// name and the code, but not for the password, where eight of them are accepted.
void TestAccountScreens::registrationFieldRules_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    using F = RegisterOrganizationScreen;
    QTest::newRow("empty address") << int(F::ServerAddress) << "  " << "Обязательное поле";
    QTest::newRow("plain http elsewhere") << int(F::ServerAddress) << "http://sync.example.ru"
                                          << "Нужен адрес https:// (http — только для этого компьютера)";
    QTest::newRow("https address") << int(F::ServerAddress) << "https://sync.example.ru" << "";
    QTest::newRow("blank name") << int(F::OrganizationName) << "   " << "Обязательное поле";
    QTest::newRow("e-mail without a dot") << int(F::Email) << "boss@example" << "Некорректный email";
    // The e-mail check is a loose one: it wants an "@" and a dot, wherever they stand. "a.b@c" has
    // both and passes, "boss@example" has no dot and fails.
    QTest::newRow("e-mail with both anywhere") << int(F::Email) << "a.b@c" << "";
    QTest::newRow("empty e-mail") << int(F::Email) << "" << "Обязательное поле";
    QTest::newRow("seven characters") << int(F::Password) << "1234567" << "Минимум 8 символов";
    QTest::newRow("eight blanks") << int(F::Password) << "        " << "";
    QTest::newRow("no code") << int(F::RegistrationCode) << " " << "Обязательное поле";
}

void TestAccountScreens::registrationFieldRules()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    Fixture f;
    auto *screen = f.open<RegisterOrganizationScreen>(QStringLiteral("/settings/sync/register"));
    QVERIFY(screen);
    QCOMPARE(screen->field(RegisterOrganizationScreen::ServerAddress)->text(), f.server.baseUrl());
    // The form is first filled so that each field would pass, and the value under test is written
    // last, over one of them. An error elsewhere would then point to a wrong rule and not to a
    // missing value.
    screen->field(RegisterOrganizationScreen::OrganizationName)->setText(QStringLiteral("Ромашка"));
    screen->field(RegisterOrganizationScreen::Email)->setText(QStringLiteral("boss@example.ru"));
    screen->field(RegisterOrganizationScreen::Password)->setText(kPassword);
    screen->field(RegisterOrganizationScreen::RegistrationCode)->setText(QStringLiteral("wrong"));
    screen->field(RegisterOrganizationScreen::Field(field))->setText(value);
    // Every other field passes: only the one under test may hold a message.
    f.server.script("POST", QStringLiteral("/auth/register"), answer(403));
    // Records from before the submission, so an attempt that starts and ends quickly is still
    // seen.
    test::StateRecorder<bool> busy(screen, &RegisterOrganizationScreen::busyChanged,
                                   [screen] { return screen->isBusy(); });
    screen->submit();

    // Goes through all the fields, so that a message placed under the wrong one is caught as well.
    for (int i = 0; i < RegisterOrganizationScreen::FieldCount; ++i)
        QCOMPARE(screen->fieldError(RegisterOrganizationScreen::Field(i)), i == field ? error : QString());
    // The row with a valid address is left out because it points to another host: the scripted 403
    // belongs to the test server and would not answer there.
    if (error.isEmpty() && field != RegisterOrganizationScreen::ServerAddress)
        QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("Неверный или истёкший код регистрации."), Fixture::kWaitMs);
    // Runs the registration to its end before the requests and the busy changes are compared,
    // since both could still grow while it is under way.
    QVERIFY(test::waitForDetachedTasks());
    if (!error.isEmpty())
        QCOMPARE(f.requestCount(QStringLiteral("/auth/register")), 0);
    // Busy while the registration ran; a field that fails starts none.
    QCOMPARE(busy.states(), error.isEmpty() ? (QList<bool>{true, false}) : QList<bool>{});
    QVERIFY(!screen->isBusy());
}

// Each row differs from the first in one respect. The signedIn column tells whether the account
// was stored: that is so even when the first sync fails, but not when the registration itself
// does. Messages are compared by their beginning, as two of them end with the text of an error.
void TestAccountScreens::registrationOutcome_data()
{
    const QString code = QString::fromLatin1(test::TestSyncServer::kRegistrationCode);
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withProfile"); // an active company profile on the device
    QTest::addColumn<QByteArray>("failingPath"); // a call that fails with 500, empty for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("registered") << code << true << QByteArray() << "Организация зарегистрирована, выполнен вход" << true;
    QTest::newRow("first sync failed")
        << code << true << QByteArray("/sync/pull")
        << "Организация зарегистрирована, вход выполнен, но первая синхронизация не удалась: " << true;
    // The registered organisation becomes the device's company, so the first sync runs.
    QTest::newRow("no company profile on the device")
        << code << false << QByteArray() << "Организация зарегистрирована, выполнен вход" << true;
    QTest::newRow("wrong code") << "wrong" << true << QByteArray() << "Неверный или истёкший код регистрации." << false;
    QTest::newRow("answer without org_id")
        << code << true << QByteArray("/auth/register") << "Ошибка регистрации: " << false;
}

void TestAccountScreens::registrationOutcome()
{
    QFETCH(QString, code);
    QFETCH(bool, withProfile);
    QFETCH(QByteArray, failingPath);
    QFETCH(QString, message);
    QFETCH(bool, signedIn);
    Fixture f;
    if (withProfile)
        test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Ромашка"), {.makeActive = true}));
    // The registration row gets a success whose body lacks org_id, so it fails while the answer is
    // being read. The other paths get a plain 500.
    if (failingPath == "/auth/register")
        f.server.script("POST", QStringLiteral("/auth/register"), answer(200, R"({"user_id":"u1"})"));
    else if (!failingPath.isEmpty())
        f.server.script("POST", QString::fromLatin1(failingPath), answer(500, R"({"detail":"down"})"), -1);
    // The registration is pushed over the welcome page, so there is a page to return to. Closing
    // it after a success must show "/auth/welcome" again.
    f.router->go(QStringLiteral("/auth/welcome"));
    f.router->push(QStringLiteral("/settings/sync/register"));
    auto *screen = qobject_cast<RegisterOrganizationScreen *>(f.router->currentScreen());
    QVERIFY(screen);
    screen->field(RegisterOrganizationScreen::OrganizationName)->setText(QStringLiteral(" Ромашка "));
    screen->field(RegisterOrganizationScreen::Email)->setText(QStringLiteral(" Boss@Example.ru "));
    screen->field(RegisterOrganizationScreen::Password)->setText(kPassword);
    screen->field(RegisterOrganizationScreen::RegistrationCode)->setText(code);
    screen->registerButton()->click();

    QTRY_VERIFY_WITH_TIMEOUT(f.message().startsWith(message), Fixture::kWaitMs);
    const nlohmann::json body = lastBody(f, QStringLiteral("/auth/register"));
    QCOMPARE(body["org_name"].get<std::string>(), "Ромашка");
    QCOMPARE(body["email"].get<std::string>(), "Boss@Example.ru");
    QCOMPARE(body["bootstrap_token"].get<std::string>(), code.toStdString());
    QCOMPARE(test::await(f.controller().account()).signedIn, signedIn);
    if (signedIn) {
        const QList<CompanyProfile> companies = test::await(f.repositories.companyProfiles().list());
        // One company in every row that signs in: a profile that was already on the device is not
        // doubled by the registered organisation, and where there was none, one is added.
        QCOMPARE(companies.size(), 1);
        QCOMPARE(companies.first().name, QStringLiteral("Ромашка"));
        QVERIFY(companies.first().isActive);
    }
    // The screen closes once the account is stored, also when only the first sync failed.
    QCOMPARE(f.router->currentLocation(),
             signedIn ? QStringLiteral("/auth/welcome") : QStringLiteral("/settings/sync/register"));
}

void TestAccountScreens::registrationOpensOverTheSignedOutForm_data()
{
    QTest::addColumn<bool>("fromSyncSettings");
    QTest::newRow("welcome screen") << false;
    QTest::newRow("sync settings after signing out") << true;
}

// Nobody is signed in, yet the registration opens (it signs in by itself) over the form
// the user came from; back there, the form still holds the typed e-mail.
void TestAccountScreens::registrationOpensOverTheSignedOutForm()
{
    QFETCH(bool, fromSyncSettings);
    Fixture f;
    const QString email = QStringLiteral("boss@example.ru");
    QWidget *form = nullptr;
    QLineEdit *emailField = nullptr;
    SyncSettingsScreen *settings = nullptr;
    if (fromSyncSettings) {
        f.server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"));
        signIn(f, email, kPassword);
        // The guard is put on after the sign-in, so the settings page opens with a session and
        // loses it later through its own button.
        f.guardBySession();
        settings = f.open<SyncSettingsScreen>(QStringLiteral("/settings/sync"));
        QVERIFY(settings);
        // The page finds out about the session in the background. The sign-out button is used once
        // the signed-in form is showing.
        QTRY_COMPARE_WITH_TIMEOUT(settings->body(), SyncSettingsScreen::Body::SignedIn, Fixture::kWaitMs);
        settings->signOutButton(false)->click();
        QTRY_COMPARE_WITH_TIMEOUT(settings->body(), SyncSettingsScreen::Body::SignIn, Fixture::kWaitMs);
        form = settings;
        emailField = settings->emailField();
    } else {
        f.guardBySession();
        auto *welcome = f.open<AccountWelcomeScreen>(QStringLiteral("/auth/welcome"));
        QVERIFY(welcome);
        form = welcome;
        emailField = welcome->emailField();
    }
    // The gate holds an optional value: this compares equal when it knows that there is no
    // session, and not when it has yet to find out.
    QCOMPARE(f.providers.sync.syncSessionGateProvider.read().hasSession(), std::optional<bool>(false));
    typeInto(emailField, email);

    // From the settings the page's own button is used; from the welcome page the route is pushed
    // directly. Both must end with the registration on top.
    if (settings)
        settings->registerButton()->click();
    else
        f.router->push(QStringLiteral("/settings/sync/register"));
    auto *registration = qobject_cast<RegisterOrganizationScreen *>(f.router->currentScreen());
    QVERIFY(registration);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/sync/register"));
    // Two pages deep: the form is still alive underneath and was neither replaced nor redirected
    // by the guard.
    QCOMPARE(f.router->depth(), 2);

    registration->findChild<KelmorAppBar *>()->backButton()->click();
    // Compares pointers, so it must be the same form and not a new one built on the way back. That
    // is also why the typed address is still in it.
    QCOMPARE(f.router->currentScreen(), form);
    QCOMPARE(emailField->text(), email);
}

void TestAccountScreens::accountPagesKeepTheirSideMargins_data()
{
    QTest::addColumn<QString>("location");
    QTest::newRow("change password") << QStringLiteral("/auth/change-password");
    QTest::newRow("join company") << QStringLiteral("/auth/join");
    QTest::newRow("register organisation") << QStringLiteral("/settings/sync/register");
}

// In a 400 px window the page's contents keep about 20 px from either side of the screen,
// as the other pages do.
void TestAccountScreens::accountPagesKeepTheirSideMargins()
{
    QFETCH(QString, location);
    Fixture f;
    // Tall enough for every page: no scroll bar takes from the right side.
    f.router->resize(400, 1600);
    auto *screen = f.open<QWidget>(location);
    QVERIFY(screen);
    auto *column = screen->findChild<QWidget *>(QStringLiteral("accountPageColumn"));
    QVERIFY(column);
    // The gaps between the screen's sides and the outermost of the column's parts.
    const auto gaps = [screen, column] {
        // Both values start at the opposite extreme, so the first visible part replaces them. If
        // there is none, the left gap stays at the full width and the check below fails.
        int left = screen->width();
        int right = 0;
        // Direct children alone are measured, as what is nested inside them does not set the
        // page's margins. Hidden ones are skipped because their geometry may be stale.
        for (QWidget *part : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!part->isVisible())
                continue;
            // The column may itself be shifted inside the page, so each part's position is
            // converted to the screen's coordinates before it is measured.
            const QRect box(part->mapTo(screen, QPoint(0, 0)), part->size());
            left = qMin(left, box.left());
            right = qMax(right, box.right());
        }
        // QRect::right() is the last pixel inside the box, hence the 1. A part at x = 20 with a
        // width of 360 on a screen of 400 ends at 379, and 400 - 1 - 379 gives 20, the same as on
        // the left.
        return std::pair{left, screen->width() - 1 - right};
    };
    // Leaves four pixels of play around 20 but none between the sides: 20 and 20 pass, 20 and 21
    // do not.
    const auto kept = [&gaps] {
        const auto [left, right] = gaps();
        return left >= 16 && left <= 24 && right == left;
    };
    // The layout settles after some turns of the event loop, so the gaps are measured afresh on
    // each try, and the last values are printed when the wait runs out.
    QTRY_VERIFY2_WITH_TIMEOUT(column->isVisible() && kept(),
                              qPrintable(QStringLiteral("left %1, right %2").arg(gaps().first).arg(gaps().second)),
                              Fixture::kWaitMs);
}

// Provides main with the application object and runs the slots. The include after it brings in the
// code moc makes for a Q_OBJECT class declared in a source file, without which the program would
// not link.
QTEST_MAIN(TestAccountScreens)
#include "test_account_screens.moc"
