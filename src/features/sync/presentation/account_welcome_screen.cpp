/*
 * Lays out the sign-in and sign-up pages under one shared address field and runs both requests as
 * detached coroutines. A button or Return calls signIn() or signUp(), which marks the screen busy,
 * copies the typed values and starts the task. The task waits for the sync controller, then
 * navigates, fills in a temporary password or reports the failure. The busy flag keeps the two
 * requests from overlapping, so each path that leaves the screen alive has to clear it. The screen
 * can be destroyed during a wait, hence the check of its guarded pointer after each one.
 */
#include "features/sync/presentation/account_welcome_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/system_opener.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "features/sync/application/device_owner.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/pending_memberships_argument.h"
#include "features/sync/sync_providers.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kelmor {
namespace {

constexpr int kPagesHeight = 220;
constexpr int kWelcomeColumnWidth = 460;
constexpr int kLogoSize = 88;

// Another account's unsent work: the dialog the screen waits on.
struct UnsentWork {
    // The full address as the exception reports it; it is masked only when the dialog text is
    // built.
    QString owner;
    int count = 0;
};

// The screen stays busy until the user closes the dialog.
void showUnsentWork(AccountWelcomeScreen *screen, const UnsentWork &work)
{
    auto *box = new QMessageBox(screen);
    box->setObjectName(QStringLiteral("unsentWorkDialog"));
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself when closed, and its parent deletes it if the screen goes first.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("На устройстве чужие несохранённые документы"));
    box->setText(QStringLiteral("Здесь осталась работа пользователя ") + maskedAccount(work.owner) + QStringLiteral(": ") +
                 QString::number(work.count) +
                 QStringLiteral(" — их ещё не приняли на сервере.\n\nПопросите его войти и синхронизироваться. После "
                                "этого сможете войти вы, и его документы будут убраны с устройства."));
    box->addButton(QStringLiteral("Понятно"), QMessageBox::AcceptRole);
    // The screen is the connection's context, so the lambda is not called once the screen is
    // destroyed.
    QObject::connect(box, &QDialog::finished, screen, [screen] { screen->setBusy(false); });
    // open() returns at once, so the calling coroutine ends while the dialog is still up; only the
    // finished signal releases the screen.
    box->open();
}

// Strings are taken by value because the coroutine outlives the call that started it; references
// to the caller's temporaries would dangle after the first wait. The screen pointer turns null by
// itself, but sync and navigator are plain pointers and must stay valid until the task ends.
QCoro::Task<> runSignIn(QPointer<AccountWelcomeScreen> screen, SyncProviders *sync, QString serviceUrl,
                        Navigator *navigator, QString email, QString password)
{
    SyncController &controller = sync->syncControllerProvider.read();
    QString message;
    std::optional<UnsentWork> unsent;
    try {
        auto signingIn = controller.signIn(serviceUrl, email, password);
        const AuthSession session = co_await std::move(signingIn);
        if (!screen)
            co_return;
        // The gate is refreshed before any navigation, so go() is not called on the state from
        // before the sign-in. An exception from here reaches the same handlers as a failed
        // sign-in.
        auto refreshing = controller.refreshSessionGate();
        co_await std::move(refreshing);
        if (!screen)
            co_return;
        // Busy is cleared before go(), so nothing touches the screen once navigation has begun.
        screen->setBusy(false);
        // The order of the cases matters: an account that has both a temporary password and no
        // organisation is sent to change the password first. Joining comes next when either the
        // user or the organisation id is absent, and only a complete session starts syncing and
        // opens the dashboard.
        if (session.mustChangePassword) {
            navigator->go(QStringLiteral("/auth/change-password"));
        } else if (!session.userId || !session.orgId) {
            navigator->go(QStringLiteral("/auth/join"), pendingMembershipsArgument(session.pending));
        } else {
            controller.ensureSyncReadyInBackground();
            navigator->go(QStringLiteral("/dashboard"));
        }
        co_return;
    } catch (const DeviceHasUnsentWork &error) {
        // The handlers only record what happened; the single screen check after them then covers
        // every kind of failure.
        unsent = UnsentWork{error.owner(), error.count()};
    } catch (const SyncApiException &error) {
        // A 401 is told as wrong credentials without a number. Other statuses get the general text
        // with the code added, so 503 ends in " (503)".
        message = error.statusCode() == 401
                      ? AppLocalizations::text(QStringLiteral("loginInvalidCredentials"))
                      : AppLocalizations::text(QStringLiteral("loginFailed")) +
                            QStringLiteral(" (%1)").arg(error.statusCode());
    } catch (...) {
        message = QStringLiteral("Ошибка входа: ") + errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    if (unsent) {
        // Busy is deliberately left set on this path, because closing the dialog clears it.
        showUnsentWork(screen, *unsent);
        co_return;
    }
    TransientMessageBar::showMessage(screen, message);
    screen->setBusy(false);
}

QCoro::Task<> runSignUp(QPointer<AccountWelcomeScreen> screen, SyncProviders *sync, QString typedEmail)
{
    SyncController &controller = sync->syncControllerProvider.read();
    QString message;
    try {
        auto signingUp = controller.signup(typedEmail.toLower());
        const SignupResponse response = co_await std::move(signingUp);
        if (!screen)
            co_return;
        // A password in the response is shown and also filled into the sign-in page. Without one,
        // the notice says a letter was sent if the address is free, and so does not claim that the
        // sign-up succeeded.
        if (response.tempPassword) {
            screen->setNotice(QStringLiteral("Временный пароль: ") + *response.tempPassword +
                              QStringLiteral("\n\nСохраните его и войдите на вкладке «Вход»."));
            screen->passwordField()->setText(*response.tempPassword);
        } else {
            screen->setNotice(QStringLiteral("Если адрес свободен, на ") + typedEmail +
                              QStringLiteral(" отправлено письмо с временным паролем."));
        }
        // Success and failure both continue below, where busy is cleared in one place.
        screen->showPage(AccountWelcomeScreen::kSignInPage);
    } catch (const SyncApiException &error) {
        message = QStringLiteral("Ошибка регистрации (%1)").arg(error.statusCode());
    } catch (...) {
        message = QStringLiteral("Ошибка: ") + errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    // An empty message doubles as the mark of success, since both handlers put fixed text into it.
    // A new handler must do the same, or its failure would move the focus as if the sign-up had
    // worked.
    if (!message.isEmpty())
        TransientMessageBar::showMessage(screen, message);
    // This has to come before focusSignIn(), because a disabled button does not accept the focus.
    screen->setBusy(false);
    // The disabled sign-up button gave the focus away; after a sign-up the next step is
    // signing in: the filled temporary password waits for "Войти", else the password
    // from the letter is typed first.
    if (message.isEmpty())
        screen->focusSignIn();
}

} // namespace

AccountWelcomeScreen::AccountWelcomeScreen(CoreProviders &core, SyncProviders &sync, Navigator &navigator,
                                           QWidget *parent)
    : QWidget(parent), m_core(core), m_sync(sync), m_navigator(navigator)
{
    setObjectName(QStringLiteral("AccountWelcomeScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    auto *column = new QWidget(this);
    column->setMaximumWidth(kWelcomeColumnWidth);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch();
    // The column takes the width first, up to its maximum, and the stretches share the rest. In a
    // window 1000 wide the margins leave 968, the column gets 460 and about 254 remain on either
    // side.
    outer->addWidget(column, 1);
    outer->addStretch();
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The part above the tabs scrolls when the window is short.
    auto *scroll = new QScrollArea(column);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *head = new QWidget(scroll);
    auto *headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(12);
    // Spare height collects above the logo, so the contents rest against the tabs. This works
    // because the scroll area stretches its widget to the viewport.
    headLayout->addStretch();
    m_logo = new QToolButton(head);
    m_logo->setObjectName(QStringLiteral("welcomeLogo"));
    m_logo->setAutoRaise(true);
    // Painted at twice the shown size, 176 pixels for 88, so the mark stays sharp on screens
    // scaled up to 200%.
    m_logo->setIcon(QIcon(kelmorMark(kLogoSize, 2.0)));
    m_logo->setIconSize(QSize(kLogoSize, kLogoSize));
    m_logo->setAccessibleName(QStringLiteral("Kelmor — открыть сайт"));
    m_logo->setToolTip(QStringLiteral("Kelmor — открыть сайт"));
    connect(m_logo, &QToolButton::clicked, this, &AccountWelcomeScreen::openWebsite);
    headLayout->addWidget(m_logo, 0, Qt::AlignHCenter);
    // The style sheet sets the weight with the size: a font weight set here would not
    // survive its polish.
    auto *title = accountText(QStringLiteral("Kelmor"), TextStyle::BrandTitle, head);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    headLayout->addWidget(title);
    auto *subtitle =
        accountText(QStringLiteral("Учётная запись для синхронизации документов"), TextStyle::BodyMediumMuted, head);
    subtitle->setAlignment(Qt::AlignCenter);
    headLayout->addWidget(subtitle);
    auto *email = accountTextField(QStringLiteral("Email"), false, head);
    email->setObjectName(QStringLiteral("emailField"));
    m_email = email->lineEdit();
    headLayout->addWidget(email);
    // The scroll area takes ownership here. The head must already have its layout at this point,
    // or it may not become visible.
    scroll->setWidget(head);
    layout->addWidget(scroll, 1);

    m_tabs = new QTabBar(column);
    m_tabs->setObjectName(QStringLiteral("welcomeTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDocumentMode(true);
    // The tabs, the stacked pages and the constants kSignInPage and kSignUpPage share one
    // numbering, 0 and then 1. Adding or moving a tab means changing all three together.
    m_tabs->addTab(QStringLiteral("Вход"));
    m_tabs->addTab(QStringLiteral("Регистрация"));
    layout->addWidget(m_tabs);

    m_pages = new QStackedWidget(column);
    // A fixed height keeps the tabs in place when the page changes or the notice card appears.
    m_pages->setFixedHeight(kPagesHeight);
    layout->addWidget(m_pages);

    auto *signInPage = new QWidget(m_pages);
    auto *signInLayout = new QVBoxLayout(signInPage);
    signInLayout->setContentsMargins(0, 8, 0, 0);
    auto *password = accountTextField(QStringLiteral("Пароль"), true, signInPage);
    password->setObjectName(QStringLiteral("passwordField"));
    m_password = password->lineEdit();
    signInLayout->addWidget(password);
    m_signIn = new BusyButton(signInPage);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setIdleContent(QStringLiteral("Войти"), QIcon());
    setButtonKind(m_signIn, ButtonKind::Filled);
    connect(m_signIn, &QPushButton::clicked, this, &AccountWelcomeScreen::signIn);
    signInLayout->addWidget(m_signIn);
    signInLayout->addStretch();
    m_pages->addWidget(signInPage);

    auto *signUpPage = new QWidget(m_pages);
    auto *signUpLayout = new QVBoxLayout(signUpPage);
    signUpLayout->setContentsMargins(0, 8, 0, 0);
    auto *noticeCard = accountNoticeCard(QString(), CardTone::Primary, signUpPage, &m_noticeText);
    noticeCard->setObjectName(QStringLiteral("signUpNotice"));
    // Hidden explicitly, since a child widget otherwise appears with its page, and notice() reads
    // this state as "none".
    noticeCard->hide();
    m_noticeCard = noticeCard;
    signUpLayout->addWidget(noticeCard);
    signUpLayout->addWidget(accountText(
        QStringLiteral("На email придёт временный пароль. После входа его нужно сразу сменить."), TextStyle::BodySmall,
        signUpPage));
    signUpLayout->addStretch();
    m_signUp = new BusyButton(signUpPage);
    m_signUp->setObjectName(QStringLiteral("signUpButton"));
    m_signUp->setIdleContent(QStringLiteral("Зарегистрироваться"), QIcon());
    setButtonKind(m_signUp, ButtonKind::Filled);
    connect(m_signUp, &QPushButton::clicked, this, &AccountWelcomeScreen::signUp);
    signUpLayout->addWidget(m_signUp);
    m_pages->addWidget(signUpPage);

    // The tab bar leads and the pages follow. Both start at index 0, so they agree before the
    // first change.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // Return in the address field moves on to the password, or signs up on the second page.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (currentPage() == kSignUpPage)
            signUp();
        else
            m_password->setFocus(Qt::TabFocusReason);
    });
    connect(m_password, &QLineEdit::returnPressed, this, &AccountWelcomeScreen::signIn);
    // Tab goes as the screen reads, top to bottom: the logo, the address, the tabs, then
    // the page they show ("Пароль" and "Войти", or "Зарегистрироваться").
    setTabOrder(m_logo, m_email);
    setTabOrder(m_email, m_tabs);
    setTabOrder(m_tabs, m_password);
    setTabOrder(m_password, m_signIn);
    setTabOrder(m_signIn, m_signUp);
}

void AccountWelcomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_email->setFocus(Qt::OtherFocusReason);
}

void AccountWelcomeScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    // Both buttons change together, because a running request of one kind also bars the other.
    // They are set even when the value is unchanged, but the signal is not repeated.
    m_signIn->setBusy(busy);
    m_signUp->setBusy(busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

std::optional<QString> AccountWelcomeScreen::notice() const
{
    // isHidden() tells whether the card itself was hidden. isVisible() would also be false while
    // the other tab is open, and a set notice would be missed.
    if (m_noticeCard->isHidden())
        return std::nullopt;
    return m_noticeText->text();
}

void AccountWelcomeScreen::setNotice(const std::optional<QString> &notice)
{
    // No value clears the text and hides the card, so an old temporary password does not linger in
    // the label. An empty string that is present would still show the card.
    m_noticeText->setText(notice.value_or(QString()));
    m_noticeCard->setVisible(notice.has_value());
}

void AccountWelcomeScreen::focusSignIn()
{
    if (m_password->text().isEmpty())
        m_password->setFocus(Qt::OtherFocusReason);
    else
        m_signIn->setFocus(Qt::OtherFocusReason);
}

int AccountWelcomeScreen::currentPage() const { return m_tabs->currentIndex(); }

// Goes through the tab bar so that the pages follow by its signal. Switching the pages directly
// would leave the tab and currentPage() at the old value.
void AccountWelcomeScreen::showPage(int page) { m_tabs->setCurrentIndex(page); }

void AccountWelcomeScreen::signIn()
{
    // Disabled buttons are not enough, because Return in the password field calls this too.
    if (m_busy)
        return;
    setBusy(true);
    runDetached(runSignIn(this, &m_sync, m_core.serviceBaseUrl(), &m_navigator, m_email->text().trimmed().toLower(),
                          m_password->text()));
}

void AccountWelcomeScreen::signUp()
{
    if (m_busy)
        return;
    setBusy(true);
    // The notice of an earlier attempt goes away first, so a failed request does not leave it
    // looking current.
    setNotice(std::nullopt);
    runDetached(runSignUp(this, &m_sync, m_email->text().trimmed()));
}

void AccountWelcomeScreen::openWebsite()
{
    // A false result is the only sign that the address could not be opened.
    if (!m_core.systemOpenerProvider.read().openUrl(QUrl(m_core.serviceBaseUrl())))
        TransientMessageBar::showMessage(this, QStringLiteral("Не удалось открыть сайт"));
}

} // namespace kelmor
