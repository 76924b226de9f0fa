#include "features/sync/presentation/sync_settings_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/network/service_url.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/settings/app_preferences_repository.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/sync_api_errors.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/companies_joined_note.h"
#include "features/sync/presentation/join_company_card.h"
#include "features/sync/presentation/join_company_opening.h"
#include "features/sync/presentation/photo_quality_card.h"
#include "features/sync/presentation/sign_out_message.h"
#include "features/sync/presentation/sync_icons.h"
#include "features/sync/presentation/sync_mode_card.h"
#include "features/sync/presentation/sync_status_card.h"
#include "features/sync/sync_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// " · ИНН <number>" after a company's name; nothing without a tax number.
QString taxNumberEnd(const CompanyProfile &company)
{
    const QString inn = company.inn.value_or(QString()).trimmed();
    return inn.isEmpty() ? QString() : QStringLiteral(" · ИНН ") + inn;
}

const QString kSignInFailed = QStringLiteral("Ошибка входа: ");

// Shows the stored address, then binds the active company to its server company; only
// a temporary password that must be changed leads away, other failures stay silent.
QCoro::Task<> prepareSyncFor(QPointer<SyncSettingsScreen> screen, SyncConfigStore *store, SyncController *controller,
                             Navigator *navigator)
{
    std::optional<QString> stored;
    try {
        auto reading = store->baseUrl();
        stored = co_await std::move(reading);
    } catch (...) {
    }
    if (!screen)
        co_return;
    if (stored && !stored->trimmed().isEmpty())
        screen->showStoredAddress(stored->trimmed());
    bool ready = false;
    bool mustChangePassword = false;
    try {
        auto preparing = controller->ensureSyncReady();
        co_await std::move(preparing);
        ready = true;
    } catch (const SyncMustChangePassword &) {
        mustChangePassword = true;
    } catch (...) {
    }
    if (!screen)
        co_return;
    if (mustChangePassword) {
        navigator->go(QStringLiteral("/auth/change-password"));
        co_return;
    }
    if (ready)
        screen->refreshAccount();
    screen->notifyPrepared();
}

QCoro::Task<> signInFrom(QPointer<SyncSettingsScreen> screen, SyncProviders *sync, Navigator *navigator,
                         QString address, QString email, QString password)
{
    SyncController *controller = &sync->syncControllerProvider.read();
    QString message;
    try {
        auto signing = controller->signIn(address, email, password);
        const AuthSession session = co_await std::move(signing);
        if (session.mustChangePassword) {
            if (screen) {
                screen->setBusy(false);
                navigator->go(QStringLiteral("/auth/change-password"));
            }
            co_return;
        }
        if (!screen)
            co_return;
        auto preparing = prepareSyncFor(screen, &sync->syncConfigStoreProvider.read(), controller, navigator);
        co_await std::move(preparing);
        message = QStringLiteral("Подключено");
    } catch (...) {
        message = kSignInFailed + errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    TransientMessageBar::showMessage(screen, message);
}

QCoro::Task<> signOutFrom(QPointer<SyncSettingsScreen> screen, SyncController *controller, bool everywhere)
{
    QString message;
    try {
        auto signing = controller->signOut(everywhere);
        message = signOutMessage(co_await std::move(signing), everywhere);
    } catch (...) {
        message = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    screen->setSigningOut(false);
    TransientMessageBar::showMessage(screen, message);
}

// The controller's state shows how the run ended.
QCoro::Task<> syncFromSettings(SyncController *controller)
{
    try {
        auto syncing = controller->syncNow();
        co_await std::move(syncing);
    } catch (...) {
    }
}

ElidedButton *syncTextButton(const QString &label, const AppIcon &icon, const QString &name, QWidget *parent)
{
    auto *button = new ElidedButton(label, parent);
    button->setObjectName(name);
    setButtonKind(button, ButtonKind::Text);
    button->setIcon(icon.icon(18, shownTheme(parent).scheme.primary));
    return button;
}

} // namespace

SyncSettingsScreen::SyncSettingsScreen(CoreProviders &core, CompanyProviders &companies, SyncProviders &sync,
                                       Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_core(core), m_companies(companies), m_sync(sync), m_navigator(navigator),
      m_controller(sync.syncControllerProvider.read())
{
    setObjectName(QStringLiteral("SyncSettingsScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    KelmorAppBar::Options bar;
    bar.title = QStringLiteral("Синхронизация");
    bar.fallbackRoute = QStringLiteral("/dashboard");
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    m_pages = new LoadStatePages(this);
    outer->addWidget(m_pages, 1);
    m_formPage = buildForm();
    m_pages->addContent(m_formPage);
    m_panelPage = new QWidget(m_pages);
    auto *panelLayout = new QVBoxLayout(m_panelPage);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addContent(m_panelPage);

    connect(&m_controller, &SyncController::accountInvalidated, this, &SyncSettingsScreen::refreshAccount);
    connect(&m_controller, &SyncController::activeCompanyInvalidated, this, &SyncSettingsScreen::refreshCompany);
    // The status card shows the controller's state as it changes. When a run or a binding
    // has ended, what it did is read again: it may have folded this device's companies
    // into the organisation's (the note) and changed the company in use (the card's
    // "can sync" and the company line).
    connect(&m_controller, &SyncController::stateChanged, this, &SyncSettingsScreen::updatePanel);
    connect(&m_controller, &SyncController::outcomeRecorded, this, &SyncSettingsScreen::refreshCompany);
    refreshAccount();
    refreshCompany();
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        runDetached(prepareSyncFor(this, &m_sync.syncConfigStoreProvider.read(), &m_controller, &m_navigator));
    });
}

SyncSettingsScreen::~SyncSettingsScreen() = default;

QWidget *SyncSettingsScreen::buildForm()
{
    auto *column = new QWidget;
    QWidget *page = centredScrollColumn(column, 560, m_pages);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("signInCard"));
    markCard(card);
    columnLayout->addWidget(card);
    columnLayout->addStretch();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(accountText(QStringLiteral("Подключение к серверу"), TextStyle::TitleMedium, card));

    auto *address = new LabeledTextField(QStringLiteral("Адрес сервера"), 1,
                                         KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Technical), card);
    m_address = address->lineEdit();
    m_address->setObjectName(QStringLiteral("serverAddressField"));
    m_address->setPlaceholderText(m_core.serviceBaseUrl());
    m_address->setText(m_core.serviceBaseUrl());
    layout->addWidget(address);
    m_addressError = new QLabel(card);
    m_addressError->setProperty("fieldError", true);
    m_addressError->setWordWrap(true);
    m_addressError->hide();
    layout->addWidget(m_addressError);
    LabeledTextField *email = accountTextField(QStringLiteral("Email"), false, card);
    m_email = email->lineEdit();
    m_email->setObjectName(QStringLiteral("emailField"));
    layout->addWidget(email);
    LabeledTextField *password = accountTextField(QStringLiteral("Пароль"), true, card);
    m_password = password->lineEdit();
    m_password->setObjectName(QStringLiteral("passwordField"));
    layout->addWidget(password);

    layout->addSpacing(8);
    m_signIn = new BusyButton(card);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setIdleContent(QStringLiteral("Войти"),
                             SyncIcons::login().icon(18, shownTheme(card).scheme.onPrimary));
    setButtonKind(m_signIn, ButtonKind::Filled);
    layout->addWidget(m_signIn);
    m_register = syncTextButton(QStringLiteral("Зарегистрировать организацию по коду"), SyncIcons::registration(),
                                QStringLiteral("registerOrganizationButton"), card);
    layout->addWidget(m_register);

    connect(m_signIn, &QPushButton::clicked, this, &SyncSettingsScreen::signIn);
    connect(m_register, &QPushButton::clicked, this,
            [this] { m_navigator.push(QStringLiteral("/settings/sync/register")); });
    connect(m_address, &QLineEdit::returnPressed, m_email, [this] { m_email->setFocus(Qt::TabFocusReason); });
    connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &QLineEdit::returnPressed, this, &SyncSettingsScreen::signIn);
    return page;
}

void SyncSettingsScreen::buildPanel()
{
    auto *column = new QWidget;
    QWidget *page = centredScrollColumn(column, 720, m_panelPage);
    m_panel = page;
    m_panelPage->layout()->addWidget(page);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    const ColorScheme &scheme = shownTheme(this).scheme;

    auto *passwordCard = new TappableFrame([this] { m_navigator.push(QStringLiteral("/auth/change-password")); }, column);
    passwordCard->setObjectName(QStringLiteral("changePasswordCard"));
    passwordCard->setAccessibleName(QStringLiteral("Смените временный пароль"));
    markToneCard(passwordCard, CardTone::Error);
    auto *passwordRow = new QHBoxLayout(passwordCard);
    passwordRow->setContentsMargins(16, 12, 12, 12);
    passwordRow->setSpacing(16);
    auto *lockIcon = new QLabel(passwordCard);
    lockIcon->setPixmap(SyncIcons::lockReset().pixmap(24, scheme.onErrorContainer, false, devicePixelRatioF()));
    passwordRow->addWidget(lockIcon);
    auto *passwordTexts = new QVBoxLayout;
    passwordTexts->setSpacing(2);
    passwordTexts->addWidget(accountText(QStringLiteral("Смените временный пароль"), TextStyle::TitleSmall, passwordCard));
    passwordTexts->addWidget(
        accountText(QStringLiteral("До смены пароля синхронизация недоступна."), TextStyle::BodyMedium, passwordCard));
    passwordRow->addLayout(passwordTexts, 1);
    auto *passwordChevron = new QLabel(passwordCard);
    passwordChevron->setPixmap(AppIcons::chevronRight().pixmap(20, scheme.onErrorContainer, false, devicePixelRatioF()));
    passwordRow->addWidget(passwordChevron);
    m_passwordCard = passwordCard;
    layout->addWidget(passwordCard);
    m_joinCard = kelmor::joinCompanyCard([this] { openJoinCompany(false); }, column);
    layout->addWidget(m_joinCard);

    m_joinedNote = new CompaniesJoinedNote(m_sync.syncConfigStoreProvider.read(),
                                           m_companies.companyProfileRepositoryProvider.read(), column);
    layout->addWidget(m_joinedNote);
    m_joinedNote->refresh();

    m_status = new SyncStatusCard(column);
    connect(m_status->syncButton(), &QPushButton::clicked, this, &SyncSettingsScreen::syncNow);
    connect(m_status->askToJoinButton(), &QPushButton::clicked, this, [this] { openJoinCompany(true); });
    m_status->syncButton()->setIcon(SyncIcons::sync().icon(18, scheme.onPrimary));
    layout->addWidget(m_status);

    auto *chevron = new QLabel;
    chevron->setPixmap(AppIcons::chevronRight().pixmap(20, scheme.onSurfaceVariant, false, devicePixelRatioF()));
    AppListCard::Options company;
    company.accent = AppColors::of(this).neutral;
    company.icon = AppIcons::officeBuilding();
    company.title = QStringLiteral("Активная компания");
    company.subtitle = companyLabel();
    company.trailing = chevron;
    company.onTap = [this] { m_navigator.push(QStringLiteral("/settings/companies")); };
    // A long name takes a second line before it elides (at 1400 px a name of a legal form
    // spelt out is wider than the column's one line).
    company.subtitleLines = 2;
    m_companyCard = new AppListCard(std::move(company), column);
    m_companyCard->setObjectName(QStringLiteral("activeCompanyCard"));
    showCompanyLabel();
    m_companyCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_companyCard);

    m_modeCard =
        new SyncModeCard(m_sync.syncConfigStoreProvider.read(), m_sync.autoSyncCoordinatorProvider.read(), column);
    layout->addWidget(m_modeCard);
    m_photoCard = new PhotoQualityCard(m_core.appPreferencesRepositoryProvider.read(), column);
    layout->addWidget(m_photoCard);

    m_signOut = syncTextButton(QStringLiteral("Выйти"), SyncIcons::logout(), QStringLiteral("signOutButton"), column);
    m_signOutAll = syncTextButton(QStringLiteral("Выйти на всех устройствах"), SyncIcons::devices(),
                                  QStringLiteral("signOutEverywhereButton"), column);
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOut(false); });
    connect(m_signOutAll, &QPushButton::clicked, this, [this] { signOut(true); });
    layout->addWidget(m_signOut, 0, Qt::AlignLeft);
    layout->addWidget(m_signOutAll, 0, Qt::AlignLeft);
    layout->addStretch();
}

void SyncSettingsScreen::destroyPanel()
{
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    m_passwordCard = nullptr;
    m_joinedNote = nullptr;
    m_joinCard = nullptr;
    m_status = nullptr;
    m_companyCard = nullptr;
    m_modeCard = nullptr;
    m_photoCard = nullptr;
    m_signOut = nullptr;
    m_signOutAll = nullptr;
}

void SyncSettingsScreen::showBody(Body body)
{
    m_body = body;
    switch (body) {
    case Body::Loading:
        m_pages->showLoading();
        break;
    case Body::AccountError:
        m_pages->showError({.message = m_accountError});
        break;
    case Body::SignIn:
        m_pages->showContent(m_formPage);
        break;
    case Body::SignedIn:
        m_pages->showContent(m_panelPage);
        break;
    }
}

void SyncSettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back from the company list or the password change: what they changed shows.
    if (m_shownOnce) {
        refreshAccount();
        refreshCompany();
    }
    m_shownOnce = true;
}

void SyncSettingsScreen::refreshAccount()
{
    m_accountRead.start<SyncAccount>(
        this, m_controller.account(), [this](SyncAccount account) { showAccount(account, QString()); },
        [this](std::exception_ptr error) { showAccount(std::nullopt, errorText(error)); });
}

void SyncSettingsScreen::refreshCompany()
{
    // A binding may have made this device's companies the organisation's.
    if (m_joinedNote)
        m_joinedNote->refresh();
    m_companyRead.start<std::optional<CompanyProfile>>(
        this, m_companies.companyProfileRepositoryProvider.read().active(),
        [this](std::optional<CompanyProfile> company) { showCompany(CompanyLoad::Loaded, company); },
        [this](std::exception_ptr) { showCompany(CompanyLoad::Failed, std::nullopt); });
}

void SyncSettingsScreen::showAccount(const std::optional<SyncAccount> &account, const QString &error)
{
    if (!account) {
        m_accountError = error;
        showBody(Body::AccountError);
        return;
    }
    m_account = account;
    if (account->signedIn) {
        if (!m_panel)
            buildPanel();
        updatePanel();
        showBody(Body::SignedIn);
    } else {
        destroyPanel();
        const bool fromPanel = m_body == Body::SignedIn;
        showBody(Body::SignIn);
        if (fromPanel || !focusWidget())
            m_email->setFocus(Qt::OtherFocusReason);
    }
}

void SyncSettingsScreen::showCompany(CompanyLoad load, const std::optional<CompanyProfile> &company)
{
    m_companyLoad = load;
    m_company = company;
    updatePanel();
}

void SyncSettingsScreen::showStoredAddress(const QString &address) { m_address->setText(address); }

QString SyncSettingsScreen::addressError() const
{
    return m_addressError->isHidden() ? QString() : m_addressError->text();
}

QString SyncSettingsScreen::accountErrorText() const { return m_accountError; }

QString SyncSettingsScreen::companyLabel() const
{
    switch (m_companyLoad) {
    case CompanyLoad::Loading:
        return QStringLiteral("Загрузка…");
    case CompanyLoad::Failed:
        return QStringLiteral("Не удалось загрузить");
    case CompanyLoad::Loaded:
        break;
    }
    if (!m_company)
        return QStringLiteral("Не выбрана — откройте «Компании»");
    return m_company->name + taxNumberEnd(*m_company);
}

void SyncSettingsScreen::showCompanyLabel()
{
    ClampedLabel *subtitle = m_companyCard ? m_companyCard->wrappedSubtitleLabel() : nullptr;
    if (!subtitle)
        return;
    // The tax number tells the companies apart: a long name elides before it instead.
    if (m_companyLoad == CompanyLoad::Loaded && m_company)
        subtitle->setTextKeepingEnd(m_company->name, taxNumberEnd(*m_company));
    else
        subtitle->setText(companyLabel());
}

bool SyncSettingsScreen::canSync() const
{
    return m_companyLoad == CompanyLoad::Loaded && m_company && !(m_account && m_account->mustChangePassword);
}

void SyncSettingsScreen::updatePanel()
{
    if (!m_panel || !m_account)
        return;
    m_passwordCard->setVisible(m_account->mustChangePassword);
    // Until the password is changed, that comes first.
    m_joinCard->setVisible(!m_account->hasCompany && !m_account->mustChangePassword);
    m_status->showState(m_controller.state(),
                        {m_account->baseUrl, canSync(), m_account->mustChangePassword, !m_account->hasCompany});
    showCompanyLabel();
    setEnabledDuringWork(m_signOut, !m_signingOut);
    setEnabledDuringWork(m_signOutAll, !m_signingOut);
}

void SyncSettingsScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    m_signIn->setBusy(busy);
    setEnabledDuringWork(m_register, !busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

void SyncSettingsScreen::setSigningOut(bool signingOut)
{
    m_signingOut = signingOut;
    updatePanel();
}

void SyncSettingsScreen::signIn()
{
    if (m_busy)
        return;
    const QString address = m_address->text().trimmed();
    // A password goes only to an https address (plain http only to this computer).
    const bool acceptable = isAcceptableServiceUrl(address);
    m_addressError->setText(acceptable ? QString()
                                       : QStringLiteral("Нужен адрес https:// (http — только для этого компьютера)"));
    m_addressError->setVisible(!acceptable);
    setFieldError(m_address, !acceptable);
    if (!acceptable) {
        m_address->setFocus(Qt::OtherFocusReason);
        return;
    }
    setBusy(true);
    runDetached(signInFrom(this, &m_sync, &m_navigator, address, m_email->text().trimmed(), m_password->text()));
}

void SyncSettingsScreen::signOut(bool everywhere)
{
    if (m_signingOut)
        return;
    const auto leave = [self = QPointer(this), everywhere] {
        if (!self || self->m_signingOut)
            return;
        self->setSigningOut(true);
        runDetached(signOutFrom(self, &self->m_controller, everywhere));
    };
    if (!everywhere) {
        leave();
        return;
    }
    askConfirmation(this,
                    {QStringLiteral("Выйти на всех устройствах?"),
                     QStringLiteral("Все телефоны и компьютеры, где выполнен вход в эту учётную запись, потребуют "
                                    "войти заново. Документы никуда не денутся."),
                     QStringLiteral("Отмена"), QStringLiteral("Выйти везде")},
                    [leave](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes)
                            leave();
                    });
}

void SyncSettingsScreen::openJoinCompany(bool askThatCompany)
{
    const QString inn = askThatCompany && m_company ? m_company->inn.value_or(QString()) : QString();
    m_navigator.push(joinCompanyFromSettingsLocation(inn));
}

void SyncSettingsScreen::syncNow()
{
    if (!canSync() || m_controller.state().phase == SyncPhase::Syncing)
        return;
    runDetached(syncFromSettings(&m_controller));
}

} // namespace kelmor
