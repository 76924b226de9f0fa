#include "features/company_branding/presentation/company_edit_screen.h"

#include "core/common/url_segment.h"
#include "core/contacts/contact_pick.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/platform/image_picker.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/company_branding/application/company_logo_changes.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/presentation/company_employees_section.h"
#include "features/company_branding/presentation/company_logo_preview.h"
#include "features/company_branding/presentation/company_routes_paths.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/sync_providers.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kCompanyEditScreen = QStringLiteral("company_edit");

const QString kInnWarning = QStringLiteral("ИНН, похоже, введён с ошибкой — проверьте номер.");
const QString kProfileNotPublished =
    QStringLiteral("Компания сохранена на устройстве, но не отправлена на сервер — попробуйте синхронизацию позже.");
const QString kLogoNotPublished =
    QStringLiteral("Логотип сохранён на устройстве, но не отправлен на сервер — попробуйте синхронизацию позже.");

struct FieldSpec {
    const char *key;
    const char *label;
    int lines;
};

// The profile's fields in screen order.
const FieldSpec kProfileFields[] = {
    {"name", "company_name", 1},
    {"inn", "registrationNumberShort", 1},
    {"address", "address", 2},
    {"phone", "phone", 1},
    {"email", "email", 1},
    // No text has this key: the label shows the key itself.
    {"website", "website", 1},
    {"brand_primary_color", "brand_primary_color", 1},
    {"brand_accent_color", "brand_accent_color", 1},
};

const FieldSpec kEmployeeFields[] = {
    {"emp_full_name", "fullName", 1},
    {"emp_position", "position", 1},
    {"emp_phone", "phone", 1},
    {"emp_email", "email", 1},
};

// The stored text of a value: the empty text for none.
QString companyTextOf(const std::optional<QString> &value)
{
    return value ? *value : QString();
}

QString companyTextOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString logoTypeText(const std::optional<CompanyProfile> &profile)
{
    switch (profile ? profile->logoType : CompanyLogoType::Unknown) {
    case CompanyLogoType::Square:
        return AppLocalizations::text(QStringLiteral("square_logo"));
    case CompanyLogoType::Horizontal:
        return AppLocalizations::text(QStringLiteral("horizontal_logo"));
    case CompanyLogoType::Vertical:
        return AppLocalizations::text(QStringLiteral("vertical_logo"));
    case CompanyLogoType::Unknown:
        break;
    }
    return AppLocalizations::text(QStringLiteral("unknown_logo_type"));
}

bool hasOptimizedLogo(const std::optional<CompanyProfile> &profile)
{
    return profile && profile->logoOptimizedPath && !profile->logoOptimizedPath->isEmpty();
}

// The employee form of the company's employee (none: a new one), returning to this form.
QString employeeRoute(const QString &companyId, const std::optional<QString> &employeeId)
{
    const QString path = employeeId ? QStringLiteral("/directory/employees/") + *employeeId + QStringLiteral("/edit")
                                    : QStringLiteral("/directory/employees/new");
    return path + QStringLiteral("?returnRoute=") + urlSegment(companyEditPath(companyId)) + QStringLiteral("&clientId=") +
           urlSegment(companyId);
}

QCoro::Task<> readCompany(QPointer<CompanyEditScreen> screen, CompanyFormProviders providers, QString companyId)
{
    std::optional<CompanyProfile> profile;
    std::optional<DirectoryEntity> employee;
    try {
        auto reading = providers.companies.companyProfileRepositoryProvider.read().byId(companyId);
        profile = co_await std::move(reading);
        auto readingEmployee = providers.directories.directoryRepositoryProvider.read().primaryEmployee(companyId);
        employee = co_await std::move(readingEmployee);
    } catch (...) {
        // The progress indicator stays.
        const QString error = errorText(std::current_exception());
        runDetached(providers.core.errorReportingProvider.read().logError(error, std::nullopt, QStringLiteral("load"),
                                                                          kCompanyEditScreen));
        co_return;
    }
    if (!screen)
        co_return;
    QHash<QString, QString> texts;
    if (profile) {
        texts.insert(QStringLiteral("name"), profile->name);
        texts.insert(QStringLiteral("inn"), companyTextOf(profile->inn));
        texts.insert(QStringLiteral("address"), companyTextOf(profile->address));
        texts.insert(QStringLiteral("phone"), companyTextOf(profile->phone));
        texts.insert(QStringLiteral("email"), companyTextOf(profile->email));
        texts.insert(QStringLiteral("website"), companyTextOf(profile->website));
        texts.insert(QStringLiteral("brand_primary_color"),
                     profile->brandPrimaryColor.value_or(QString::fromLatin1(kDefaultBrandPrimaryColor)));
        texts.insert(QStringLiteral("brand_accent_color"),
                     profile->brandAccentColor.value_or(QString::fromLatin1(kDefaultBrandAccentColor)));
    }
    std::optional<QString> primaryId;
    if (employee) {
        primaryId = employee->id;
        texts.insert(QStringLiteral("emp_full_name"), companyTextOf(employee->values.value(QStringLiteral("full_name"))));
        texts.insert(QStringLiteral("emp_position"), companyTextOf(employee->values.value(QStringLiteral("position"))));
        texts.insert(QStringLiteral("emp_phone"), companyTextOf(employee->values.value(QStringLiteral("phone"))));
        texts.insert(QStringLiteral("emp_email"), companyTextOf(employee->values.value(QStringLiteral("email"))));
    }
    screen->loadFinished(std::move(profile), std::move(primaryId), std::move(texts));
}

// Whether this device publishes the company to the server: signed in with a company
// there, as its administrator.
QCoro::Task<bool> publishesToServer(CompanyFormProviders providers)
{
    auto configured = providers.sync.syncServiceProvider.read().isConfigured();
    if (!co_await std::move(configured))
        co_return false;
    auto admin = providers.sync.syncConfigStoreProvider.read().isAdmin();
    co_return co_await std::move(admin);
}

} // namespace

const QStringList &CompanyEditScreen::fieldKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const FieldSpec &spec : kProfileFields)
            list.append(QLatin1String(spec.key));
        for (const FieldSpec &spec : kEmployeeFields)
            list.append(QLatin1String(spec.key));
        return list;
    }();
    return keys;
}

CompanyEditScreen::CompanyEditScreen(std::optional<QString> companyId, const CompanyFormProviders &providers,
                                     Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_providers(providers), m_navigator(navigator), m_companyId(std::move(companyId))
{
    setObjectName(QStringLiteral("CompanyEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    // Leaving this way saves nothing.
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/settings/companies"), {}, true, true, {}}, this);

    m_pages = new QStackedWidget(this);
    m_progress = progressPage(m_pages);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companyFormColumn"));
    buildForm(column);
    m_formPage = centredScrollColumn(column, kContentMaxWidth, m_pages);
    m_pages->addWidget(m_progress);
    m_pages->addWidget(m_formPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    auto *saveKeys = new QShortcut(QKeySequence::Save, this);
    saveKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKeys, &QShortcut::activated, this, &CompanyEditScreen::save);

    retranslate();
    if (m_companyId) {
        runDetached(readCompany(this, m_providers, *m_companyId));
    } else {
        loadFinished(std::nullopt, std::nullopt, {});
    }
}

void CompanyEditScreen::buildForm(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(0);
    const auto divider = [column, layout] {
        layout->addSpacing(15);
        auto *line = new QFrame(column);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        layout->addWidget(line);
        layout->addSpacing(16);
    };
    const auto heading = [this, column, layout](const QString &key) {
        auto *label = new ClampedLabel(2, column);
        label->setObjectName(QStringLiteral("heading_") + key);
        setTextStyle(label, TextStyle::TitleMedium);
        layout->addWidget(label);
        m_headings.insert(key, label);
        return label;
    };

    m_logo = new CompanyLogoPreview(96, column);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    m_logoType = new QLabel(column);
    m_logoType->setObjectName(QStringLiteral("logoType"));
    m_logoType->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_logoType);
    m_recommended = new ClampedLabel(3, column);
    m_recommended->setObjectName(QStringLiteral("recommendedLogoSizes"));
    m_recommended->setAlignment(Qt::AlignHCenter);
    setTextStyle(m_recommended, TextStyle::BodySmall);
    layout->addSpacing(8);
    layout->addWidget(m_recommended);
    layout->addSpacing(16);

    for (const FieldSpec &spec : kProfileFields) {
        addField(column, QLatin1String(spec.key), QLatin1String(spec.label), spec.lines, QStringLiteral("companies"));
        layout->addWidget(m_fields.value(QLatin1String(spec.key)));
        layout->addSpacing(12);
    }
    m_fields.value(QStringLiteral("brand_primary_color"))->setText(QString::fromLatin1(kDefaultBrandPrimaryColor));
    m_fields.value(QStringLiteral("brand_accent_color"))->setText(QString::fromLatin1(kDefaultBrandAccentColor));

    divider();
    heading(QStringLiteral("primary_employee_section"));
    layout->addSpacing(4);
    auto *hint = heading(QStringLiteral("primary_employee_hint"));
    setTextStyle(hint, TextStyle::BodySmall);
    layout->addSpacing(12);
    for (const FieldSpec &spec : kEmployeeFields) {
        LabeledTextField *field =
            addField(column, QLatin1String(spec.key), QLatin1String(spec.label), spec.lines, QStringLiteral("employees"));
        layout->addWidget(field);
        if (QLatin1String(spec.key) != QLatin1String("emp_email"))
            layout->addSpacing(12);
    }
    divider();
    heading(QStringLiteral("company_employees"));
    layout->addSpacing(12);
    m_saveFirst = new ClampedLabel(3, column);
    m_saveFirst->setObjectName(QStringLiteral("saveCompanyFirst"));
    setTextStyle(m_saveFirst, TextStyle::BodySmall);
    layout->addWidget(m_saveFirst);
    m_employees = new CompanyEmployeesSection(m_providers.directories.directoryRepositoryProvider.read(), column);
    connect(m_employees, &CompanyEmployeesSection::employeeOpened, this,
            [this](const std::optional<QString> &id) { openEmployee(id); });
    layout->addWidget(m_employees);
    divider();

    auto *actions = new QWidget(column);
    actions->setObjectName(QStringLiteral("companyActions"));
    auto *wrap = new WrapLayout(actions, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    m_logoButton = new QPushButton(actions);
    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    m_deleteLogo = new QPushButton(actions);
    m_deleteLogo->setObjectName(QStringLiteral("deleteLogo"));
    m_makeActive = new QPushButton(actions);
    m_makeActive->setObjectName(QStringLiteral("makeActive"));
    for (QPushButton *button : {m_logoButton, m_deleteLogo, m_makeActive}) {
        setButtonKind(button, ButtonKind::Outlined);
        activateOnReturn(button);
        wrap->addWidget(button);
    }
    connect(m_logoButton, &QPushButton::clicked, this, &CompanyEditScreen::pickLogo);
    connect(m_deleteLogo, &QPushButton::clicked, this, &CompanyEditScreen::deleteLogo);
    connect(m_makeActive, &QPushButton::clicked, this, &CompanyEditScreen::makeActive);
    layout->addWidget(actions);
    layout->addSpacing(16);
    m_save = new BusyButton(column);
    m_save->setObjectName(QStringLiteral("companySave"));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    activateOnReturn(m_save);
    connect(m_save, &QPushButton::clicked, this, &CompanyEditScreen::save);
    layout->addWidget(m_save);
    layout->addStretch();
}

LabeledTextField *CompanyEditScreen::addField(QWidget *column, const QString &key, const QString &labelKey, int lines,
                                              const QString &table)
{
    const bool employeePhone = key == QLatin1String("emp_phone");
    const KelmorTextInputProfile profile =
        employeePhone ? KelmorTextInputProfile::Phone : kelmorProfileForField(key, lines, table);
    const KelmorTextInputConfig config =
        KelmorTextInputConfig::forProfile(profile, lines > 1 ? TextInputAction::Done : TextInputAction::Next, lines > 1);
    auto *field = new LabeledTextField(AppLocalizations::text(labelKey), lines, config, column);
    field->setObjectName(QStringLiteral("field_") + key);
    // Exactly as high as its lines: the column's spare height goes below the form.
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    field->setProperty("labelKey", labelKey);
    if (employeePhone) {
        // The contacts button stays usable while an action runs.
        auto *pick = makeIconToolButton(AppIcons::contacts(), AppLocalizations::text(QStringLiteral("pick_from_contacts")),
                                        QStringLiteral("pickFromContacts"), field);
        connect(pick, &QToolButton::clicked, this, &CompanyEditScreen::pickPhoneInto);
        field->setTrailingWidget(pick);
    }
    m_fields.insert(key, field);
    return field;
}

void CompanyEditScreen::loadFinished(std::optional<CompanyProfile> profile, std::optional<QString> primaryId,
                                     QHash<QString, QString> texts)
{
    m_profile = std::move(profile);
    m_primaryEmployeeId = std::move(primaryId);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (LabeledTextField *field = m_fields.value(it.key()))
            field->setText(it.value());
    }
    m_loaded = true;
    redraw();
    m_pages->setCurrentWidget(m_formPage);
    // A form built before the router shows it takes the focus once it is shown.
    if (isVisible())
        m_fields.value(QStringLiteral("name"))->input()->setFocus();
    else
        m_focusOnShow = true;
}

void CompanyEditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusOnShow)
        return;
    m_focusOnShow = false;
    // After the router has finished placing the screen.
    QTimer::singleShot(0, this, [this] { m_fields.value(QStringLiteral("name"))->input()->setFocus(); });
}

QHash<QString, QString> CompanyEditScreen::texts() const
{
    QHash<QString, QString> values;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        values.insert(it.key(), it.value()->text());
    return values;
}

void CompanyEditScreen::redraw()
{
    m_logo->setProfile(m_profile);
    m_logoType->setText(logoTypeText(m_profile));
    const bool hasLogo = hasOptimizedLogo(m_profile);
    m_recommended->setVisible(!hasLogo);
    m_logoButton->setText(AppLocalizations::text(hasLogo ? QStringLiteral("replace_logo") : QStringLiteral("upload_logo")));
    if (m_deleteLogo->hasFocus() && !hasLogo)
        m_logoButton->setFocus();
    m_deleteLogo->setVisible(hasLogo);
    m_saveFirst->setVisible(!m_companyId);
    m_employees->setVisible(m_companyId.has_value());
    if (m_companyId)
        m_employees->reload(*m_companyId, m_primaryEmployeeId);
}

void CompanyEditScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_logoButton->setEnabled(!busy);
    m_deleteLogo->setEnabled(!busy);
    m_makeActive->setEnabled(!busy);
    m_save->setBusy(busy);
    m_employees->setBusy(busy);
}

void CompanyEditScreen::showMessage(const QString &text, int durationMs)
{
    TransientMessageBar::showMessage(this, text, durationMs);
}

void CompanyEditScreen::save()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this), providers = m_providers] {
        return saveOnly(self, providers, SaveRequest{false, true, std::nullopt});
    }));
}

void CompanyEditScreen::makeActive()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this), providers = m_providers] {
        return saveOnly(self, providers, SaveRequest{true, false, std::nullopt});
    }));
}

void CompanyEditScreen::pickLogo()
{
    if (!m_loaded || m_busy)
        return;
    runDetached(pickAndStoreLogo(this, m_providers));
}

void CompanyEditScreen::deleteLogo()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this), providers = m_providers] {
        return removeLogo(self, providers);
    }));
}

void CompanyEditScreen::openEmployee(const std::optional<QString> &employeeId)
{
    if (!m_loaded)
        return;
    runDetached(saveThenOpenEmployee(this, m_providers, employeeId));
}

void CompanyEditScreen::pickPhoneInto()
{
    runDetached([](QPointer<CompanyEditScreen> self) -> QCoro::Task<> {
        auto picking = pickContactPhone();
        const ContactPickResult result = co_await std::move(picking);
        if (!self)
            co_return;
        // A desktop never answers with a number; a picked one would be left alone.
        if (const std::optional<QString> key = contactPickMessageKey(result.status))
            self->showMessage(AppLocalizations::text(*key));
    }(this));
}

QCoro::Task<bool> CompanyEditScreen::run(QPointer<CompanyEditScreen> self, Action action)
{
    if (!self || self->m_busy)
        co_return false;
    self->setBusy(true);
    const CompanyFormProviders providers = self->m_providers;
    std::optional<QString> key;
    std::optional<QString> failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (const LogoTooLargeError &) {
        key = QStringLiteral("logo_too_large");
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure) {
        if (failure->contains(QLatin1String("unsupported_logo_format")))
            key = QStringLiteral("unsupported_logo_format");
        else if (failure->contains(QLatin1String("logo_file_not_found")))
            key = QStringLiteral("logo_file_not_found");
        else
            key = providers.core.errorReportingProvider.read().reportSaveError(
                *failure, std::nullopt, QStringLiteral("save"), QStringLiteral("saveError"), kCompanyEditScreen);
    }
    if (!self)
        co_return !key;
    if (key)
        self->showMessage(AppLocalizations::text(*key));
    self->setBusy(false);
    co_return !key;
}

CompanyEditScreen::FormSnapshot CompanyEditScreen::snapshot(const QPointer<CompanyEditScreen> &self)
{
    // The form went away during the action: nothing more is written for it.
    if (!self)
        throw std::runtime_error("The company form was closed");
    FormSnapshot form;
    form.texts = self->texts();
    form.companyId = self->m_companyId;
    form.primaryEmployeeId = self->m_primaryEmployeeId;
    form.logoType = self->m_profile ? self->m_profile->logoType : CompanyLogoType::Unknown;
    return form;
}

QCoro::Task<QString> CompanyEditScreen::saveCompany(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                                    SaveRequest request)
{
    const FormSnapshot form = snapshot(self);
    auto writing = writeProfile(self, providers, request, form);
    const QString id = co_await std::move(writing);
    auto finishing = finishSave(self, providers, request, form, id);
    co_await std::move(finishing);
    co_return id;
}

QCoro::Task<> CompanyEditScreen::saveOnly(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                          SaveRequest request)
{
    auto saving = saveCompany(self, providers, std::move(request));
    co_await std::move(saving);
}

QCoro::Task<QString> CompanyEditScreen::writeProfile(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                                     SaveRequest request, FormSnapshot form)
{
    const QHash<QString, QString> &texts = form.texts;
    const QString inn = texts.value(QStringLiteral("inn")).trimmed();
    if (!inn.isEmpty() && !isValidInn(inn) && self)
        self->showMessage(kInnWarning, 4000);
    CompanyProfileChanges changes;
    changes.inn = texts.value(QStringLiteral("inn"));
    changes.address = texts.value(QStringLiteral("address"));
    changes.phone = texts.value(QStringLiteral("phone"));
    changes.email = texts.value(QStringLiteral("email"));
    changes.website = texts.value(QStringLiteral("website"));
    changes.brandPrimaryColor = texts.value(QStringLiteral("brand_primary_color"));
    changes.brandAccentColor = texts.value(QStringLiteral("brand_accent_color"));
    changes.makeActive = request.makeActive;
    changes.logoType = form.logoType;
    if (request.logo) {
        changes.logoOriginalPath = request.logo->originalPath;
        changes.logoOptimizedPath = request.logo->optimizedPath;
        changes.logoType = request.logo->analysis.type;
    }
    auto saving = providers.companies.companyProfileRepositoryProvider.read().save(
        form.companyId, texts.value(QStringLiteral("name")), changes);
    const QString id = co_await std::move(saving);
    // From now on the form has a company, and the employees section shows.
    if (self)
        self->m_companyId = id;
    co_return id;
}

QCoro::Task<> CompanyEditScreen::writeLogoProfile(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                                  FormSnapshot form, StoredLogo logo)
{
    auto writing = writeProfile(self, providers, SaveRequest{false, false, std::move(logo)}, std::move(form));
    co_await std::move(writing);
}

QCoro::Task<> CompanyEditScreen::finishSave(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                            SaveRequest request, FormSnapshot form, QString id)
{
    const QHash<QString, QString> &texts = form.texts;
    const QString fullName = texts.value(QStringLiteral("emp_full_name")).trimmed();
    // A blank name writes no employee and leaves a stored primary employee as it is.
    if (!fullName.isEmpty()) {
        ColumnMap values;
        values.set(QStringLiteral("company_id"), id);
        values.set(QStringLiteral("full_name"), fullName);
        values.set(QStringLiteral("position"), texts.value(QStringLiteral("emp_position")).trimmed());
        values.set(QStringLiteral("phone"), texts.value(QStringLiteral("emp_phone")).trimmed());
        values.set(QStringLiteral("email"), texts.value(QStringLiteral("emp_email")).trimmed());
        values.set(QStringLiteral("is_primary"), QStringLiteral("1"));
        auto savingEmployee = providers.directories.directoryRepositoryProvider.read().save(
            QStringLiteral("employees"), values, form.primaryEmployeeId);
        const QString employeeId = co_await std::move(savingEmployee);
        if (self)
            self->m_primaryEmployeeId = employeeId;
    }

    auto publishing = publishProfile(self, providers, texts);
    co_await std::move(publishing);

    auto reading = providers.companies.companyProfileRepositoryProvider.read().byId(id);
    std::optional<CompanyProfile> profile = co_await std::move(reading);
    if (profile && profile->isActive)
        providers.sync.syncControllerProvider.read().ensureSyncReadyInBackground();
    if (!self)
        co_return;
    self->m_profile = std::move(profile);
    self->redraw();
    if (request.popAfter)
        self->m_navigator.go(QStringLiteral("/settings/companies"));
}

QCoro::Task<> CompanyEditScreen::publishProfile(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                                QHash<QString, QString> texts)
{
    bool failed = false;
    try {
        auto asking = publishesToServer(providers);
        if (!co_await std::move(asking))
            co_return;
        SyncJson profile = SyncJson::object();
        for (const char *key : {"name", "inn", "address", "phone", "email", "website", "brand_primary_color",
                                "brand_accent_color"})
            profile[key] = texts.value(QLatin1String(key)).trimmed().toStdString();
        auto building = buildSyncApiClient(providers.sync.syncConfigStoreProvider.read());
        const SyncApiClient client = co_await std::move(building);
        auto sending = client.updateCompanyProfile(std::move(profile));
        co_await std::move(sending);
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        self->showMessage(kProfileNotPublished);
}

QCoro::Task<> CompanyEditScreen::publishLogo(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                             std::optional<QString> path)
{
    bool failed = false;
    try {
        auto asking = publishesToServer(providers);
        if (!co_await std::move(asking))
            co_return;
        CompanyLogoSyncService &logos = providers.sync.companyLogoSyncProvider.read();
        if (path) {
            auto uploading = logos.upload(*path);
            co_await std::move(uploading);
        } else {
            auto clearing = logos.clear();
            co_await std::move(clearing);
        }
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        self->showMessage(kLogoNotPublished);
}

QCoro::Task<> CompanyEditScreen::pickAndStoreLogo(QPointer<CompanyEditScreen> self, CompanyFormProviders providers)
{
    // The picker is open before the action starts: the other buttons stay usable.
    auto picking = providers.companies.logoPickerProvider.read().pickImages(false);
    const QStringList paths = co_await std::move(picking);
    if (paths.isEmpty() || !self)
        co_return;
    auto running = run(self, [self, providers, source = paths.constFirst()] { return storeLogo(self, providers, source); });
    co_await std::move(running);
}

QCoro::Task<> CompanyEditScreen::storeLogo(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                           QString source)
{
    auto saving = saveCompany(self, providers, SaveRequest{});
    const QString id = co_await std::move(saving);
    const FormSnapshot form = snapshot(self);
    // The new files are written beside the old ones; the old go only once the row names
    // the new ones.
    auto replacing = replaceCompanyLogo(
        &providers.companies.logoStorageServiceProvider.read(), id, source,
        [self, providers, form](StoredLogo logo) { return writeLogoProfile(self, providers, form, std::move(logo)); });
    const StoredLogo stored = co_await std::move(replacing);
    auto finishing = finishSave(self, providers, SaveRequest{}, form, id);
    co_await std::move(finishing);
    if (stored.analysis.isTooSmall && self)
        self->showMessage(AppLocalizations::text(QStringLiteral("logo_too_small_warning")));
    auto publishing = publishLogo(self, providers, stored.originalPath);
    co_await std::move(publishing);
}

QCoro::Task<> CompanyEditScreen::removeLogo(QPointer<CompanyEditScreen> self, CompanyFormProviders providers)
{
    if (!self || !self->m_companyId)
        co_return;
    const QString id = *self->m_companyId;
    auto deleting = deleteCompanyLogo(&providers.companies.companyProfileRepositoryProvider.read(),
                                      &providers.companies.logoStorageServiceProvider.read(), id);
    co_await std::move(deleting);
    auto publishing = publishLogo(self, providers, std::nullopt);
    co_await std::move(publishing);
    auto reading = providers.companies.companyProfileRepositoryProvider.read().byId(id);
    std::optional<CompanyProfile> profile = co_await std::move(reading);
    if (!self)
        co_return;
    self->m_profile = std::move(profile);
    self->redraw();
}

QCoro::Task<> CompanyEditScreen::saveThenOpenEmployee(QPointer<CompanyEditScreen> self, CompanyFormProviders providers,
                                                      std::optional<QString> employeeId)
{
    auto running = run(self, [self, providers] { return saveOnly(self, providers, SaveRequest{}); });
    const bool saved = co_await std::move(running);
    // A failed save stays on the form, so the user's edits are not lost.
    if (!saved || !self || !self->m_companyId)
        co_return;
    self->m_navigator.go(employeeRoute(*self->m_companyId, employeeId));
}

void CompanyEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) && m_save)
        retranslate();
}

void CompanyEditScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("myCompany")));
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        it.value()->setLabel(AppLocalizations::text(it.value()->property("labelKey").toString()));
    for (auto it = m_headings.cbegin(); it != m_headings.cend(); ++it)
        it.value()->setText(AppLocalizations::text(it.key()));
    m_recommended->setText(AppLocalizations::text(QStringLiteral("recommended_logo_sizes")));
    m_saveFirst->setText(AppLocalizations::text(QStringLiteral("save_company_first")));
    m_logoButton->setIcon(DocumentIcons::photoLibrary().icon(20, scheme.primary));
    m_deleteLogo->setText(AppLocalizations::text(QStringLiteral("delete_logo")));
    m_deleteLogo->setIcon(DocumentIcons::deleteOutline().icon(20, scheme.primary));
    m_makeActive->setText(AppLocalizations::text(QStringLiteral("make_active")));
    m_makeActive->setIcon(DocumentIcons::taskAlt().icon(20, scheme.primary));
    m_save->setIdleContent(AppLocalizations::text(QStringLiteral("save")),
                           DocumentIcons::check().icon(20, scheme.onPrimary));
    m_logoType->setText(logoTypeText(m_profile));
    m_logoButton->setText(AppLocalizations::text(hasOptimizedLogo(m_profile) ? QStringLiteral("replace_logo")
                                                                             : QStringLiteral("upload_logo")));
}

} // namespace kelmor
