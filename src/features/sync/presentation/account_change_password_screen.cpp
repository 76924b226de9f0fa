/*
 * Makes a signed-in user replace a temporary password, then sends them on to the part of the app
 * their account allows. Both the save button and Enter in the second field lead to the same submit
 * step, which checks the input, marks the screen busy and starts a detached coroutine. That
 * coroutine changes the password, refreshes the session gate and navigates, or shows the error and
 * makes the form usable again. The busy flag is shared by the two: it is set before the coroutine
 * starts and cleared by it on each path where the screen still exists.
 */
#include "features/sync/presentation/account_change_password_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/pending_memberships_argument.h"
#include "features/sync/sync_providers.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// The screen may be destroyed during either await, so it is held by QPointer and tested after each
// one. `sync` and `navigator` are plain pointers and must outlive the run. The password is taken
// by value, as the coroutine outlives the caller's local.
QCoro::Task<> runChange(QPointer<AccountChangePasswordScreen> screen, SyncProviders *sync, Navigator *navigator,
                        QString password)
{
    SyncController &controller = sync->syncControllerProvider.read();
    QString message;
    try {
        auto changing = controller.changePassword(password);
        const AccountInfo account = co_await std::move(changing);
        if (!screen)
            co_return;
        auto refreshing = controller.refreshSessionGate();
        co_await std::move(refreshing);
        if (!screen)
            co_return;
        screen->setBusy(false);
        // An account with no company yet goes to the join page, which is handed the pending
        // memberships; background sync is started only for an account that has a company.
        if (account.companies.isEmpty()) {
            navigator->go(QStringLiteral("/auth/join"), pendingMembershipsArgument(account.pending));
        } else {
            controller.ensureSyncReadyInBackground();
            navigator->go(QStringLiteral("/dashboard"));
        }
        co_return;
    } catch (const SyncApiException &error) {
        message = QStringLiteral("Ошибка (%1)").arg(error.statusCode());
    } catch (...) {
        // The exception has to be turned into text inside the handler: after it,
        // std::current_exception() no longer refers to it.
        message = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    TransientMessageBar::showMessage(screen, message);
    screen->setBusy(false);
}

} // namespace

AccountChangePasswordScreen::AccountChangePasswordScreen(SyncProviders &sync, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_sync(sync), m_navigator(navigator)
{
    setObjectName(QStringLiteral("AccountChangePasswordScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    KelmorAppBar::Options bar;
    bar.title = QStringLiteral("Смена пароля");
    bar.showBack = false;
    bar.interceptSystemBack = false;
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    QWidget *column = accountPageColumn(this, outer, 560);

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto *warning = accountNoticeCard(
        QStringLiteral("Вы вошли с временным паролем. Задайте свой пароль — временный больше работать не будет."),
        CardTone::Error, column);
    warning->setObjectName(QStringLiteral("temporaryPasswordCard"));
    layout->addWidget(warning);
    auto *password = accountTextField(QStringLiteral("Новый пароль (не короче 8 символов)"), true, column);
    password->setObjectName(QStringLiteral("newPasswordField"));
    m_password = password->lineEdit();
    layout->addWidget(password);
    auto *repeat = accountTextField(QStringLiteral("Повторите пароль"), true, column);
    repeat->setObjectName(QStringLiteral("repeatPasswordField"));
    m_repeat = repeat->lineEdit();
    layout->addWidget(repeat);
    m_save = new BusyButton(column);
    m_save->setObjectName(QStringLiteral("savePasswordButton"));
    m_save->setIdleContent(QStringLiteral("Сохранить пароль"), QIcon());
    setButtonKind(m_save, ButtonKind::Filled);
    connect(m_save, &QPushButton::clicked, this, &AccountChangePasswordScreen::submit);
    layout->addWidget(m_save);
    layout->addStretch();

    // Enter in the first field only moves on to the repeat field; nothing is submitted from there.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { m_repeat->setFocus(Qt::TabFocusReason); });
    connect(m_repeat, &QLineEdit::returnPressed, this, &AccountChangePasswordScreen::submit);
}

void AccountChangePasswordScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_password->setFocus(Qt::OtherFocusReason);
}

void AccountChangePasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setBusy(busy);
}

void AccountChangePasswordScreen::submit()
{
    // Enter in the repeat field calls this without going through the button, so the flag itself
    // has to stop a second run.
    if (m_busy)
        return;
    const QString password = m_password->text();
    // The text is not trimmed, so spaces count. size() counts UTF-16 units: four emoji outside the
    // basic plane give 8.
    if (password.size() < kMinimumLength) {
        TransientMessageBar::showMessage(this, QStringLiteral("Пароль должен быть не короче 8 символов"));
        return;
    }
    if (m_repeat->text() != password) {
        TransientMessageBar::showMessage(this, QStringLiteral("Пароли не совпадают"));
        return;
    }
    // Set before the start, because a QCoro task runs at once up to its first suspension: a run
    // that ended right there would clear the flag first, and setting it afterwards would leave the
    // form locked.
    setBusy(true);
    runDetached(runChange(this, &m_sync, &m_navigator, password));
}

} // namespace kelmor
