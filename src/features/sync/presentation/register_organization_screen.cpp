/*
 * Shows the registration form, checks it locally, and sends it to the server in a detached
 * coroutine. submit() validates, turns the busy state on and hands a copy of the texts to
 * runRegister(), which ends the busy state and either closes the screen or leaves it open with a
 * message. The field list, the error labels and the copied values are all indexed by the Field
 * enum, so their order has to match it. While busy, submit() does nothing, which keeps one request
 * running at a time.
 */
#include "features/sync/presentation/register_organization_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/network/service_url.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/sync_providers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

const QString kRequired = QStringLiteral("Обязательное поле");

QCoro::Task<> runRegister(QPointer<RegisterOrganizationScreen> screen, SyncProviders *sync, Navigator *navigator,
                          QStringList values)
{
    using F = RegisterOrganizationScreen;
    QString message;
    bool close = false;
    try {
        // The arguments are picked by enum name because this call takes them in another order than
        // the form shows them.
        auto registering = sync->syncControllerProvider.read().registerOrganization(
            values[F::ServerAddress], values[F::Email], values[F::RegistrationCode], values[F::OrganizationName],
            values[F::Password]);
        co_await std::move(registering);
        message = QStringLiteral("Организация зарегистрирована, выполнен вход");
        close = true;
    } catch (const FirstSyncFailed &) {
        // The account and its session are stored: a second press would be refused.
        message = registrationFailureMessage(std::current_exception());
        // Closing here keeps the user from sending the same registration again; only the
        // synchronisation is left to repeat.
        close = true;
    } catch (...) {
        message = registrationFailureMessage(std::current_exception());
    }
    // The user may have left the screen during the request; then nothing is shown and no
    // navigation happens.
    if (!screen)
        co_return;
    screen->setBusy(false);
    if (close) {
        // The message outlives the screen: it is shown in the window.
        QWidget *window = screen->window();
        // With no page below this one, pop has nowhere to return to, so the sync settings are
        // opened instead.
        if (navigator->canPop())
            navigator->pop();
        else
            navigator->go(QStringLiteral("/settings/sync"));
        TransientMessageBar::showMessage(window, message);
    } else {
        TransientMessageBar::showMessage(screen, message);
    }
}

} // namespace

QString registrationFailureMessage(std::exception_ptr failure)
{
    // Rethrowing lets the catch clauses sort the failure by type. The pointer must hold an
    // exception, since rethrowing a null one is undefined. Statuses without their own text, such
    // as 500, leave the switch and reach the general message at the end, as do other exception
    // types.
    try {
        std::rethrow_exception(failure);
    } catch (const FirstSyncFailed &error) {
        return QStringLiteral("Организация зарегистрирована, вход выполнен, но первая синхронизация не удалась: ") +
               QString::fromUtf8(error.what());
    } catch (const SyncApiException &error) {
        switch (error.statusCode()) {
        case 403:
            return QStringLiteral("Неверный или истёкший код регистрации.");
        case 409:
            return QStringLiteral("Этот email уже зарегистрирован.");
        case 422:
            return QStringLiteral("Проверьте поля: корректный email и пароль не короче 8 символов.");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("Ошибка регистрации: ") + errorText(failure);
}

RegisterOrganizationScreen::RegisterOrganizationScreen(CoreProviders &core, SyncProviders &sync, Navigator &navigator,
                                                       QWidget *parent)
    : QWidget(parent), m_sync(sync), m_navigator(navigator)
{
    setObjectName(QStringLiteral("RegisterOrganizationScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    KelmorAppBar::Options bar;
    bar.title = QStringLiteral("Регистрация организации");
    bar.fallbackRoute = QStringLiteral("/settings/sync");
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    QWidget *column = accountPageColumn(this, outer, 560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    // The order must follow the Field enum, as the loop appends to m_fields and m_errors by
    // position: the third entry lands at index 2, which is Email. The flag marks the field whose
    // text is a secret.
    const QList<std::pair<QString, bool>> fields{{QStringLiteral("Адрес сервера"), false},
                                                 {QStringLiteral("Название организации"), false},
                                                 {QStringLiteral("Email администратора"), false},
                                                 {QStringLiteral("Пароль"), true},
                                                 {QStringLiteral("Код регистрации"), false}};
    for (const auto &[label, secret] : fields) {
        auto *field = accountTextField(label, secret, column);
        m_fields.append(field->lineEdit());
        layout->addWidget(field);
        auto *error = new QLabel(column);
        error->setProperty("fieldError", true);
        error->setWordWrap(true);
        error->hide();
        m_errors.append(error);
        layout->addWidget(error);
    }
    // Only a starting value; the user can replace it, and submit() uses the text in the field, not
    // this setting.
    m_fields[ServerAddress]->setText(core.serviceBaseUrl());
    m_toggle = new QToolButton(column);
    m_toggle->setObjectName(QStringLiteral("passwordVisibility"));
    m_toggle->setText(QStringLiteral("Показать"));
    m_toggle->setAccessibleName(QStringLiteral("Показать пароль"));
    m_toggle->setCheckable(true);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool shown) {
        m_fields[Password]->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        m_toggle->setText(shown ? QStringLiteral("Скрыть") : QStringLiteral("Показать"));
        m_toggle->setAccessibleName(shown ? QStringLiteral("Скрыть пароль") : QStringLiteral("Показать пароль"));
    });
    // The cast relies on the line edit being a direct child of its LabeledTextField.
    qobject_cast<LabeledTextField *>(m_fields[Password]->parentWidget())->setTrailingWidget(m_toggle);

    layout->addSpacing(8);
    m_register = new BusyButton(column);
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_register->setIdleContent(QStringLiteral("Зарегистрировать и войти"), QIcon());
    setButtonKind(m_register, ButtonKind::Filled);
    connect(m_register, &QPushButton::clicked, this, &RegisterOrganizationScreen::submit);
    layout->addWidget(m_register);
    layout->addStretch();
    connect(m_fields[RegistrationCode], &QLineEdit::returnPressed, this, &RegisterOrganizationScreen::submit);
    // Return moves to the next field: five fields give four connections, 0 to 1 up to 3 to 4. The
    // last field, the registration code, is left out because Return submits there.
    for (int i = 0; i + 1 < m_fields.size(); ++i)
        connect(m_fields[i], &QLineEdit::returnPressed, m_fields[i + 1], [next = m_fields[i + 1]] {
            next->setFocus(Qt::TabFocusReason);
        });
}

QString RegisterOrganizationScreen::fieldError(Field field) const
{
    // isHidden() tells whether the label itself was hidden, while isVisible() would also be false
    // whenever the whole screen isn't shown.
    return m_errors.at(field)->isHidden() ? QString() : m_errors.at(field)->text();
}

bool RegisterOrganizationScreen::isPasswordHidden() const { return m_fields[Password]->echoMode() == QLineEdit::Password; }

void RegisterOrganizationScreen::setBusy(bool busy)
{
    // Compared before the assignment so that repeating the same state sets the controls again but
    // emits no signal.
    const bool changed = m_busy != busy;
    m_busy = busy;
    m_register->setBusy(busy);
    setEnabledDuringWork(m_toggle, !busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

bool RegisterOrganizationScreen::validate()
{
    // One empty string for each field; an entry still empty at the end means the field passed.
    QList<QString> errors(FieldCount);
    const QString address = m_fields[ServerAddress]->text().trimmed();
    if (address.isEmpty())
        errors[ServerAddress] = kRequired;
    else if (!isAcceptableServiceUrl(address))
        errors[ServerAddress] = QStringLiteral("Нужен адрес https:// (http — только для этого компьютера)");
    if (m_fields[OrganizationName]->text().trimmed().isEmpty())
        errors[OrganizationName] = kRequired;
    const QString email = m_fields[Email]->text().trimmed();
    if (email.isEmpty())
        errors[Email] = kRequired;
    else if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        errors[Email] = QStringLiteral("Некорректный email");
    // Not trimmed, unlike the other fields, because spaces may belong to a password. submit()
    // keeps them too, so the length checked is the length sent.
    const QString password = m_fields[Password]->text();
    if (password.isEmpty())
        errors[Password] = kRequired;
    else if (password.size() < 8)
        errors[Password] = QStringLiteral("Минимум 8 символов");
    if (m_fields[RegistrationCode]->text().trimmed().isEmpty())
        errors[RegistrationCode] = kRequired;

    bool valid = true;
    // Runs through every field even after a failure, so all errors show together and messages from
    // an earlier attempt are cleared where the field now passes.
    for (int i = 0; i < FieldCount; ++i) {
        m_errors[i]->setText(errors[i]);
        m_errors[i]->setVisible(!errors[i].isEmpty());
        setFieldError(m_fields[i], !errors[i].isEmpty());
        valid = valid && errors[i].isEmpty();
    }
    return valid;
}

void RegisterOrganizationScreen::submit()
{
    // The busy test is needed besides the button's own state, since Return in the code field calls
    // this directly.
    if (m_busy || !validate())
        return;
    // Set before the coroutine starts, because the coroutine turns it off when it ends.
    setBusy(true);
    QStringList values;
    for (int i = 0; i < FieldCount; ++i)
        values.append(i == Password ? m_fields[i]->text() : m_fields[i]->text().trimmed());
    runDetached(runRegister(this, &m_sync, &m_navigator, values));
}

} // namespace kelmor
