/*
 * Builds the join screen and runs its server work in detached coroutines. A button or Return calls
 * a method that checks the input, sets the busy state and starts a coroutine, which awaits the
 * sync controller, then shows a message or leaves the screen, and clears the busy state. Signing
 * out takes a shorter road, with no input to check and no busy state. The coroutines that touch
 * the screen hold it in a QPointer and test it after the await, as it may be gone by then. The
 * constructor, the account read and the request all feed one pending list, whose card is rebuilt
 * on each change.
 */
#include "features/sync/presentation/join_company_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/domain/invite_code.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/sync_providers.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// Shared by the app bar's fallback and leaveFor(), so the back arrow and the other ways out aim at
// the same page.
const QString kSyncSettingsRoute = QStringLiteral("/settings/sync");

// A titled card: its title, a muted description and one control.
QFrame *section(const QString &title, const QString &description, QWidget *content, QWidget *parent)
{
    auto *card = new QFrame(parent);
    markCard(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(accountText(title, TextStyle::TitleMedium, card));
    layout->addWidget(accountText(description, TextStyle::BodySmall, card));
    // The content may arrive without a parent, as the "create company" button does; from here on
    // the card owns it.
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

QPushButton *wideButton(const QString &text, ButtonKind kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setButtonKind(button, kind);
    // Fills the width of its card and keeps the height of its size hint.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Runs detached, so the code is taken by value: it has to live in the coroutine's frame after
// acceptInvite() has returned. `sync` is a raw pointer and must outlive the task, while the screen
// may be deleted during the await, which the QPointer then shows.
QCoro::Task<> runAcceptInvite(QPointer<JoinCompanyScreen> screen, SyncProviders *sync, QString code)
{
    SyncController &controller = sync->syncControllerProvider.read();
    QString message;
    try {
        auto joining = controller.joinByInvite(code);
        co_await std::move(joining);
        if (!screen)
            co_return;
        // The order matters. Busy ends while the screen is known to exist, the sync setup is
        // started through the controller, which does not belong to the screen, and leaving comes
        // last, because navigation may delete the screen.
        screen->setBusy(false);
        controller.ensureSyncReadyInBackground();
        screen->leaveFor(QStringLiteral("/dashboard"));
        co_return;
    } catch (const SyncApiException &error) {
        // 404 has a text of its own, as the user can act on it by asking for a new invitation.
        // Other statuses are shown by number: 500 gives "Не удалось вступить (500)."
        message = error.statusCode() == 404
                      ? QStringLiteral("Приглашение не найдено, уже использовано или истекло. Попросите "
                                       "администратора прислать новое.")
                      : QStringLiteral("Не удалось вступить (%1).").arg(error.statusCode());
    } catch (...) {
        // Failures that carry no status end here, so that they too reach the user and the busy
        // state is still cleared below.
        message = QStringLiteral("Не удалось вступить: ") + errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    TransientMessageBar::showMessage(screen, message);
    screen->setBusy(false);
}

// Turns the status of a refused request into a sentence for the user. A status without a case is
// shown by its number, so 500 gives "Не удалось отправить заявку (500)."
QString innRequestFailure(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("Компания с таким ИНН не найдена в Kelmor.");
    case 409:
        return QStringLiteral("Заявка уже отправлена или вы уже в этой компании.");
    case 422:
        return QStringLiteral("ИНН указан неверно — проверьте номер.");
    default:
        return QStringLiteral("Не удалось отправить заявку (%1).").arg(status);
    }
}

// A request only waits for approval, so unlike an accepted invitation it does not leave the
// screen: the pending card and a message show the outcome. The parameters follow the same lifetime
// rules as in runAcceptInvite().
QCoro::Task<> runRequestByInn(QPointer<JoinCompanyScreen> screen, SyncProviders *sync, QString inn)
{
    SyncController &controller = sync->syncControllerProvider.read();
    QString message;
    try {
        auto requesting = controller.joinByInn(inn);
        const AuthSession session = co_await std::move(requesting);
        if (!screen)
            co_return;
        // The list from the answer replaces the shown one as a whole; nothing is merged, so a
        // request that was already listed is not doubled. The field is cleared so that another
        // press does not send the same number again.
        screen->setPending(session.pending);
        screen->innField()->clear();
        message = QStringLiteral("Заявка отправлена. Администратор компании её рассмотрит.");
    } catch (const SyncApiException &error) {
        message = innRequestFailure(error.statusCode());
    } catch (...) {
        message = QStringLiteral("Не удалось отправить заявку: ") + errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    // Success and failure meet here, with only the message differing. After a failure the field
    // still holds its number for another try.
    TransientMessageBar::showMessage(screen, message);
    screen->setBusy(false);
}

// The account's requests that wait for a decision.
QCoro::Task<QList<PendingMembership>> readPending(SyncService *service)
{
    // Two steps in a row: the client is built first and then asked for the account. It stays in
    // the coroutine's frame until the answer has come. An exception from either step goes to
    // whoever awaits the list, here the empty error handler in the constructor.
    auto building = service->api();
    const SyncApiClient client = co_await std::move(building);
    auto reading = client.accountInfo();
    const AccountInfo account = co_await std::move(reading);
    co_return account.pending;
}

// A failure and a success end alike: the catch swallows the exception, and the screen, if it still
// exists, is left.
QCoro::Task<> runSignOut(QPointer<JoinCompanyScreen> screen, SyncProviders *sync)
{
    try {
        auto signingOut = sync->syncControllerProvider.read().signOut(false);
        co_await std::move(signingOut);
    } catch (...) {
        // The local session is closed whatever the server said.
    }
    // Over the sync settings, they show their sign-in form then.
    if (screen)
        screen->leaveFor(QStringLiteral("/auth/welcome"));
}

} // namespace

// Builds the page from top to bottom and keeps pointers to the parts that change later. The
// pending card is not made in its place here: rebuildPendingCard() inserts it, which needs
// m_layout with the introduction already in it. The account read comes last, as its callback works
// on the card and on the request section.
JoinCompanyScreen::JoinCompanyScreen(QList<PendingMembership> pending, SyncProviders &sync, Navigator &navigator,
                                     JoinCompanyOpening opening, QWidget *parent)
    : QWidget(parent), m_sync(sync), m_navigator(navigator), m_opening(std::move(opening)),
      m_pending(std::move(pending))
{
    setObjectName(QStringLiteral("JoinCompanyScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    KelmorAppBar::Options bar;
    bar.title = QStringLiteral("Подключение к компании");
    // After the welcome screen there is nothing to go back to.
    bar.showBack = m_opening.overSyncSettings;
    // The system's back gesture follows the same condition as the arrow, so the two do not
    // disagree about whether there is a page to return to.
    bar.interceptSystemBack = m_opening.overSyncSettings;
    bar.fallbackRoute = kSyncSettingsRoute;
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    QWidget *column = accountPageColumn(this, outer, 640);

    m_layout = new QVBoxLayout(column);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(16);
    m_layout->addWidget(accountText(QStringLiteral("Учётная запись создана, но пока не связана ни с одной компанией. "
                                                   "Документы и синхронизация появятся, как только связь будет."),
                                    TextStyle::BodyMediumMuted, column));

    // Invitation.
    auto *inviteContent = new QWidget;
    auto *inviteLayout = new QVBoxLayout(inviteContent);
    inviteLayout->setContentsMargins(0, 4, 0, 0);
    auto *invite = accountTextField(QStringLiteral("Код приглашения"), false, inviteContent);
    invite->setObjectName(QStringLiteral("inviteField"));
    m_invite = invite->lineEdit();
    m_invite->setPlaceholderText(QStringLiteral("Можно вставить ссылку целиком"));
    inviteLayout->addWidget(invite);
    auto *join = wideButton(QStringLiteral("Вступить"), ButtonKind::Filled, inviteContent);
    join->setObjectName(QStringLiteral("acceptInviteButton"));
    connect(join, &QPushButton::clicked, this, &JoinCompanyScreen::acceptInvite);
    // Return and the button lead to the same method. The field is not switched off during work, so
    // Return can still arrive then and acceptInvite() tests m_busy itself.
    connect(m_invite, &QLineEdit::returnPressed, this, &JoinCompanyScreen::acceptInvite);
    inviteLayout->addWidget(join);
    m_layout->addWidget(section(QStringLiteral("Есть код приглашения"),
                                QStringLiteral("Администратор компании прислал ссылку или код. Доступ откроется сразу — "
                                               "подтверждать ничего не нужно."),
                                inviteContent, column));

    // Request by INN.
    auto *innContent = new QWidget;
    auto *innLayout = new QVBoxLayout(innContent);
    innLayout->setContentsMargins(0, 4, 0, 0);
    auto *inn = accountTextField(QStringLiteral("ИНН компании"), false, innContent);
    inn->setObjectName(QStringLiteral("innField"));
    m_inn = inn->lineEdit();
    m_inn->setPlaceholderText(QStringLiteral("10 или 12 цифр"));
    m_inn->setInputMethodHints(Qt::ImhDigitsOnly);
    // The pattern accepts short input on purpose of the flow: QLineEdit emits returnPressed only
    // for acceptable text. With 5 digits typed, Return therefore still reaches requestByInn(),
    // which explains the required length. A pattern for exactly 10 or 12 digits would make Return
    // do nothing there.
    m_inn->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_inn));
    // The opening has already cut the number to at most 12 digits, so it fits the validator. An
    // empty one leaves the placeholder in view.
    m_inn->setText(m_opening.inn);
    innLayout->addWidget(inn);
    auto *request = wideButton(QStringLiteral("Отправить заявку"), ButtonKind::Tonal, innContent);
    request->setObjectName(QStringLiteral("requestByInnButton"));
    connect(request, &QPushButton::clicked, this, &JoinCompanyScreen::requestByInn);
    connect(m_inn, &QLineEdit::returnPressed, this, &JoinCompanyScreen::requestByInn);
    innLayout->addWidget(request);
    // Kept as a member because showEvent() and the callback of the pending read scroll to it.
    m_innSection = section(QStringLiteral("Знаю ИНН компании"),
                           QStringLiteral("Отправим заявку администратору. Он подтвердит её и назначит вам роль."),
                           innContent, column);
    m_innSection->setObjectName(QStringLiteral("innSection"));
    m_layout->addWidget(m_innSection);

    // A company of one's own.
    auto *create = wideButton(QStringLiteral("Создать компанию"), ButtonKind::Outlined, nullptr);
    create->setObjectName(QStringLiteral("createCompanyButton"));
    connect(create, &QPushButton::clicked, this,
            // The company form saves it as the active company, which the binding then
            // registers as the account's company on the server.
            [this] { m_navigator.push(QStringLiteral("/settings/companies/new?active=1")); });
    m_layout->addWidget(section(QStringLiteral("Своя компания"),
                                QStringLiteral("Если вы руководитель и компании в Kelmor ещё нет — создайте её. Вы "
                                               "станете администратором и сможете пригласить сотрудников."),
                                create, column));

    m_layout->addWidget(accountText(
        QStringLiteral("Компанию можно подключить позже — в настройках. Без неё документы, фотографии и PDF работают как "
                       "обычно, но остаются только на этом устройстве: синхронизации, сквозных номеров и согласования "
                       "заказчиком не будет."),
        TextStyle::BodySmall, column));
    auto *later = wideButton(QStringLiteral("Продолжить без компании"), ButtonKind::Text, column);
    later->setObjectName(QStringLiteral("continueWithoutCompanyButton"));
    // Over the sync settings leaveFor() ignores the dashboard route and goes back to the settings
    // instead.
    connect(later, &QPushButton::clicked, this, [this] { leaveFor(QStringLiteral("/dashboard")); });
    m_layout->addWidget(later);
    auto *signOutButton = new QPushButton(QStringLiteral("Выйти из учётной записи"), column);
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    setButtonKind(signOutButton, ButtonKind::Text);
    connect(signOutButton, &QPushButton::clicked, this, &JoinCompanyScreen::signOut);
    m_layout->addWidget(signOutButton, 0, Qt::AlignHCenter);
    // Takes the spare height, so on a tall window the cards stay together at the top.
    m_layout->addStretch();

    // The buttons that setBusy() switches, signing out included; a new button that must rest
    // during work belongs in this list.
    m_buttons = {join, request, create, later, signOutButton};
    // Shows the list handed over by the caller; with an empty one no card is made.
    rebuildPendingCard();
    // Over the sync settings nothing hands the list over. Without an answer the screen
    // works all the same.
    if (m_opening.overSyncSettings) {
        m_pendingRead.start<QList<PendingMembership>>(
            this, readPending(&m_sync.syncServiceProvider.read()),
            [this](QList<PendingMembership> pending) {
                setPending(std::move(pending));
                // The card comes above the request, which stays in view while it waits.
                if (!m_opening.inn.isEmpty())
                    scrollIntoView(m_innSection);
            },
            [](std::exception_ptr) {});
    }
}

// The focus and the scrolling belong here and not in the constructor, where the screen is not
// visible yet. m_shownOnce limits them to the first show, so a screen that is hidden and shown
// again keeps the focus and the position the user left.
void JoinCompanyScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A tax number handed over is there to be sent: Return in its field sends it.
    if (!m_shownOnce && !m_opening.inn.isEmpty()) {
        m_inn->setFocus(Qt::OtherFocusReason);
        scrollIntoView(m_innSection);
    }
    m_shownOnce = true;
}

// `welcomeRoad` counts only after a sign-in. For example, leaveFor("/dashboard") opens the
// dashboard then, but over the sync settings the same call goes back, with the settings route as
// the fallback. The screen may be deleted by this, so callers do nothing with it afterwards.
void JoinCompanyScreen::leaveFor(const QString &welcomeRoad)
{
    if (m_opening.overSyncSettings)
        goBackOrFallback(m_navigator, kSyncSettingsRoute);
    else
        m_navigator.go(welcomeRoad);
}

// A second call with the same value sets the buttons again but emits nothing. The text fields are
// left alone, which is why acceptInvite() and requestByInn() test m_busy before they start.
void JoinCompanyScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    for (QPushButton *button : std::as_const(m_buttons))
        setEnabledDuringWork(button, !busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

// The card is rebuilt in the same call, so pending() and pendingCard() agree as soon as it
// returns.
void JoinCompanyScreen::setPending(QList<PendingMembership> pending)
{
    m_pending = std::move(pending);
    rebuildPendingCard();
}

void JoinCompanyScreen::rebuildPendingCard()
{
    // Deleting the card removes it from m_layout and destroys its labels with it, so
    // m_pendingTitle has to be cleared too, or pendingTitle() would return a dangling pointer. On
    // the first call the pointer is null and the delete does nothing.
    delete m_pendingCard;
    m_pendingCard = nullptr;
    m_pendingTitle = nullptr;
    if (m_pending.isEmpty())
        return;
    // The card needs the widget that carries the layout as its parent, since the layout itself
    // cannot own a widget.
    QWidget *column = m_layout->parentWidget();
    m_pendingCard = new QFrame(column);
    m_pendingCard->setObjectName(QStringLiteral("pendingCard"));
    markToneCard(m_pendingCard, CardTone::Secondary);
    auto *row = new QHBoxLayout(m_pendingCard);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(m_pendingCard);
    // An hourglass.
    const AppIcon hourglass(QStringLiteral("M6 2h12v5l-4.5 5 4.5 5v5H6v-5l4.5-5L6 7z"), QString());
    icon->setPixmap(hourglass.pixmap(24, shownTheme(this).scheme.onSecondaryContainer));
    icon->setAccessibleName(QStringLiteral("Ожидание"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The empty list has returned above, so exactly one request takes the singular title and two
    // or more take the plural.
    m_pendingTitle = accountText(m_pending.size() == 1 ? QStringLiteral("Заявка на рассмотрении")
                                                       : QStringLiteral("Заявки на рассмотрении"),
                                 TextStyle::TitleSmall, m_pendingCard);
    m_pendingTitle->setObjectName(QStringLiteral("pendingTitle"));
    texts->addWidget(m_pendingTitle);
    // One line for each request, in the order of the list. The lines share one object name, so a
    // lookup by that name finds them all.
    for (const PendingMembership &membership : std::as_const(m_pending)) {
        auto *line = accountText(membership.name + QStringLiteral(" — ") + membership.roleLabel, TextStyle::BodyMedium,
                                 m_pendingCard);
        line->setObjectName(QStringLiteral("pendingLine"));
        texts->addWidget(line);
    }
    texts->addWidget(accountText(QStringLiteral("Мы написали администратору. Когда заявку одобрят, вам придёт письмо — "
                                                "после этого войдите заново."),
                                 TextStyle::BodySmall, m_pendingCard));
    row->addLayout(texts, 1);
    // Under the introduction, above the sections.
    m_layout->insertWidget(1, m_pendingCard);
}

void JoinCompanyScreen::acceptInvite()
{
    if (m_busy)
        return;
    // The field may hold a whole link, which is reduced to its code here. An empty result returns
    // before setBusy(), so the buttons stay usable.
    const QString code = extractInviteCode(m_invite->text());
    if (code.isEmpty()) {
        TransientMessageBar::showMessage(this, QStringLiteral("Введите код приглашения."));
        return;
    }
    // Set before the coroutine starts, so a second Return finds m_busy true. From here the
    // coroutine has to clear it, and does so after success and after failure while the screen
    // exists.
    setBusy(true);
    runDetached(runAcceptInvite(this, &m_sync, code));
}

void JoinCompanyScreen::requestByInn()
{
    if (m_busy)
        return;
    const QString inn = m_inn->text().trimmed();
    // Only the length is tested, as the validator has kept other characters out of typed input. 10
    // and 12 digits pass; 11 can be typed but stops here. Whether the number itself is right is
    // for the server to say, which answers 422 if not.
    if (inn.size() != 10 && inn.size() != 12) {
        TransientMessageBar::showMessage(this, QStringLiteral("ИНН должен содержать 10 или 12 цифр."));
        return;
    }
    setBusy(true);
    // The request's answer holds the newer list.
    m_pendingRead.drop();
    runDetached(runRequestByInn(this, &m_sync, inn));
}

// Tests no m_busy of its own and relies on setBusy() switching its button off while a join or a
// request runs.
void JoinCompanyScreen::signOut()
{
    runDetached(runSignOut(this, &m_sync));
}

} // namespace kelmor
