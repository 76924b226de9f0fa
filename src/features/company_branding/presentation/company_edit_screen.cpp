/*
 * Edits one company, stored or new, with its logo and primary employee, and leads on to its other
 * employees. `loadFinished` fills the fields and records them in `m_savedTexts`, the baseline that
 * tells the user's edits from stored values. Saving, activating and logo changes pass through
 * `run`, which admits one action at a time, marks the form busy and turns a failure into a
 * message. The coroutines hold the form through a QPointer and check it after a wait before
 * touching it. `redraw` then brings the logo, the buttons and the employees section into line with
 * `m_profile` and `m_companyId`.
 */
#include "features/company_branding/presentation/company_edit_screen.h"

#include "core/common/url_segment.h"
#include "core/contacts/contact_pick.h"
#include "core/database/local_data_revision.h"
#include "core/database/tax_numbers.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/go_back_or_fallback.h"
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
#include "core/widgets/discard_question.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/stored_row_notice.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "core/widgets/wrap_layout.h"
#include "features/company_branding/application/company_form_service.h"
#include "features/company_branding/company_providers.h"
#include "features/company_branding/presentation/company_employees_section.h"
#include "features/company_branding/presentation/company_logo_preview.h"
#include "features/company_branding/presentation/company_routes_paths.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The screen name under which both failed reads and failed saves are reported.
const QString kCompanyEditScreen = QStringLiteral("company_edit");

// This and the next two are finished texts, not keys: they go to `showMessage` without
// `AppLocalizations`.
const QString kInnWarning = QStringLiteral("ИНН, похоже, введён с ошибкой — проверьте номер.");
const QString kProfileNotPublished =
    QStringLiteral("Компания сохранена на устройстве, но не отправлена на сервер — попробуйте синхронизацию позже.");
const QString kLogoNotPublished =
    QStringLiteral("Логотип сохранён на устройстве, но не отправлен на сервер — попробуйте синхронизацию позже.");

// `key` names the field in `m_fields` and in the form's texts, while `label` is a key for
// `AppLocalizations`. The two can differ, as "inn" and "registrationNumberShort" do.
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

// The "emp_" prefix keeps the employee's phone and email apart from the company's own, as all
// fields share the one map `m_fields`.
const FieldSpec kEmployeeFields[] = {
    {"emp_full_name", "fullName", 1},
    {"emp_position", "position", 1},
    {"emp_phone", "phone", 1},
    {"emp_email", "email", 1},
};

// A form without a profile counts as Unknown. The switch has no default, so a compiler can warn
// when a new logo type is not handled here.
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

// A path that is set but empty counts as no logo.
bool hasOptimizedLogo(const std::optional<CompanyProfile> &profile)
{
    return profile && profile->logoOptimizedPath && !profile->logoOptimizedPath->isEmpty();
}

// The employee form of the company's employee (none: a new one), returning to this form.
QString employeeRoute(const QString &companyId, const std::optional<QString> &employeeId)
{
    // With the employee id "e1" this gives "/directory/employees/e1/edit"; without an id it gives
    // "/directory/employees/new".
    const QString path = employeeId ? QStringLiteral("/directory/employees/") + *employeeId + QStringLiteral("/edit")
                                    : QStringLiteral("/directory/employees/new");
    // The return route is a whole path carried inside the query of another one, so it goes through
    // `urlSegment` first, as the company id does.
    return path + QStringLiteral("?returnRoute=") + urlSegment(companyEditPath(companyId)) + QStringLiteral("&clientId=") +
           urlSegment(companyId);
}

} // namespace

// Built from the two tables at the first call and then kept, the company's 8 keys before the
// employee's 4. A field added to a table appears here by itself.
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

// A new company's form is ready when the constructor returns. For a stored one the form page
// appears only when the read has landed in `loadFinished`.
CompanyEditScreen::CompanyEditScreen(std::optional<QString> companyId, const CompanyFormProviders &providers,
                                     Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_providers(providers), m_navigator(navigator), m_companyId(std::move(companyId))
{
    setObjectName(QStringLiteral("CompanyEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    // Leaving this way saves nothing.
    m_appBar = new KelmorAppBar(
        navigator, {QString(), QStringLiteral("/settings/companies"), {}, true, true, [this] { back(); }}, this);

    // Another device's values come into the fields the user left alone.
    m_notice = new StoredRowNotice(m_providers.core.localDataRevisionProvider.read(), [this] { readStored(); }, this);
    m_pages = new LoadStatePages(this);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companyFormColumn"));
    buildForm(column);
    m_formPage = centredScrollColumn(column, kContentMaxWidth, m_pages);
    m_pages->addContent(m_formPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_notice);
    layout->addWidget(m_pages, 1);

    auto *saveKeys = new QShortcut(QKeySequence::Save, this);
    // Limits the save keys to the time when the focus is in this form.
    saveKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKeys, &QShortcut::activated, this, &CompanyEditScreen::save);

    retranslate();
    if (!m_companyId) {
        // Empty content leaves the fields as `buildForm` set them and makes those texts the
        // baseline, so a new form left untouched closes without a question.
        loadFinished({});
        return;
    }
    // A failed read keeps the progress indicator; a change meanwhile is read once it ends.
    m_notice->setHold(true);
    // After a failure `m_loaded` stays false, and saving, activating, the logo buttons and opening
    // an employee all return at once. A company that could not be read is thus not overwritten
    // from an empty form.
    m_read.start<CompanyFormContent>(
        this, formService().load(*m_companyId), [this](CompanyFormContent content) { loadFinished(std::move(content)); },
        [this](std::exception_ptr error) { journalReadFailure(error); });
}

// Shared by the first read and the later ones of `readStored`; the user sees no message for
// either.
void CompanyEditScreen::journalReadFailure(std::exception_ptr error)
{
    runDetached(m_providers.core.errorReportingProvider.read().logError(errorText(error), std::nullopt,
                                                                        QStringLiteral("load"), kCompanyEditScreen));
}

CompanyFormService &CompanyEditScreen::formService() const
{
    return m_providers.companies.companyFormServiceProvider.read();
}

// Creates the widgets from top to bottom, which is also Qt's default Tab order. Headings, hints
// and buttons get no text here, that is the work of `retranslate` and `redraw`. `m_save` has to
// stay the last widget made, because `changeEvent` takes it as the sign that the form is complete.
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
    // The key serves three times: in the object name, as the entry in `m_headings`, and as the
    // text key with which `retranslate` fills the label.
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

    // `addField` registers a field in `m_fields` but does not put it into the layout; that is done
    // here and in the employee loop below.
    for (const FieldSpec &spec : kProfileFields) {
        addField(column, QLatin1String(spec.key), QLatin1String(spec.label), spec.lines, QStringLiteral("companies"));
        layout->addWidget(m_fields.value(QLatin1String(spec.key)));
        layout->addSpacing(12);
    }
    // Set before any content arrives: a new company keeps these colours, and a stored one replaces
    // them where its texts have the key.
    m_fields.value(QStringLiteral("brand_primary_color"))->setText(QString::fromLatin1(kDefaultBrandPrimaryColor));
    m_fields.value(QStringLiteral("brand_accent_color"))->setText(QString::fromLatin1(kDefaultBrandAccentColor));

    divider();
    heading(QStringLiteral("primary_employee_section"));
    layout->addSpacing(4);
    // Made as a heading so that `retranslate` fills it like the others; only its text style is
    // changed afterwards.
    auto *hint = heading(QStringLiteral("primary_employee_hint"));
    setTextStyle(hint, TextStyle::BodySmall);
    layout->addSpacing(12);
    for (const FieldSpec &spec : kEmployeeFields) {
        LabeledTextField *field =
            addField(column, QLatin1String(spec.key), QLatin1String(spec.label), spec.lines, QStringLiteral("employees"));
        layout->addWidget(field);
        // The last field adds no space, since the divider that follows brings its own.
        if (QLatin1String(spec.key) != QLatin1String("emp_email"))
            layout->addSpacing(12);
    }
    divider();
    heading(QStringLiteral("company_employees"));
    layout->addSpacing(12);
    // This hint and the employees section take turns: `redraw` shows the hint until the form has a
    // company id, and the section from then on.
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

// The object name, the map entry and the input profile come from `key`, the visible label from
// `labelKey`. The field belongs to `column`.
LabeledTextField *CompanyEditScreen::addField(QWidget *column, const QString &key, const QString &labelKey, int lines,
                                              const QString &table)
{
    // The employee's phone gets the Phone profile directly; for all other fields
    // `kelmorProfileForField` chooses it from the key, the line count and the table.
    const bool employeePhone = key == QLatin1String("emp_phone");
    const KelmorTextInputProfile profile =
        employeePhone ? KelmorTextInputProfile::Phone : kelmorProfileForField(key, lines, table);
    // The line count decides the action of the Enter key as well: "address" with 2 lines gets
    // Done, "name" with 1 line gets Next.
    const KelmorTextInputConfig config =
        KelmorTextInputConfig::forProfile(profile, lines > 1 ? TextInputAction::Done : TextInputAction::Next, lines > 1);
    auto *field = new LabeledTextField(AppLocalizations::text(labelKey), lines, config, column);
    field->setObjectName(QStringLiteral("field_") + key);
    // Exactly as high as its lines: the column's spare height goes below the form.
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Stored on the widget so that `retranslate` can look up the label again without the field
    // tables.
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

// Ends the loading state, for a new company straight from the constructor. The fields must be
// filled before the baseline is taken, and the baseline must stand before the notice may bring in
// stored changes.
void CompanyEditScreen::loadFinished(CompanyFormContent content)
{
    // Opened on a company that has since become another row: the form is that row's.
    if (content.profile)
        m_companyId = content.profile->id;
    m_profile = std::move(content.profile);
    m_primaryEmployeeId = std::move(content.primaryEmployeeId);
    // A text whose key has no field is skipped, and a field without a text keeps what it holds.
    for (auto it = content.texts.cbegin(); it != content.texts.cend(); ++it) {
        if (LabeledTextField *field = m_fields.value(it.key()))
            field->setText(it.value());
    }
    // Read back from the fields instead of copied from the content, so the baseline has an entry
    // for each field, including default colours the content does not mention. Otherwise an
    // untouched form could look edited.
    m_savedTexts = texts();
    // Must be set before the hold is lifted: `readStored` returns without reading while it is
    // false, and a change that waited for the end of the hold would be missed.
    m_loaded = true;
    m_notice->setHold(false);
    redraw();
    m_pages->showContent();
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
    // Cleared before the focus is set, so only the first show moves it; on later shows it stays
    // where the user left it.
    m_focusOnShow = false;
    // After the router has finished placing the screen.
    QTimer::singleShot(0, this, [this] { m_fields.value(QStringLiteral("name"))->input()->setFocus(); });
}

// Before the form is loaded there is no baseline to compare with, and a company not yet saved has
// no stored row.
void CompanyEditScreen::readStored()
{
    if (!m_loaded || !m_companyId)
        return;
    m_notice->read<CompanyFormContent>(
        formService().load(*m_companyId), [this](CompanyFormContent content) { return takeStored(std::move(content)); },
        [this](std::exception_ptr error) { journalReadFailure(error); });
}

// Merges the stored row into the open form and returns the keys of the fields that changed. If the
// phone was "1" when read and is now stored as "2", a field still showing "1" becomes "2", while
// one the user has changed to "3" keeps it.
QStringList CompanyEditScreen::takeStored(CompanyFormContent content)
{
    // A company removed meanwhile leaves the form as it is.
    if (!content.profile)
        return {};
    // The id, profile and primary employee are taken over even when no text is, so the redraw
    // below does not depend on `taken`.
    m_companyId = content.profile->id;
    m_profile = std::move(content.profile);
    m_primaryEmployeeId = std::move(content.primaryEmployeeId);
    CompanyFormTexts shown = texts();
    // `shown` is a local copy of the fields. Only the fields named in `taken` are written back, so
    // the others are not disturbed while the user types.
    const QStringList taken = takeStoredTexts(shown, m_savedTexts, content.texts);
    for (const QString &key : taken)
        m_fields.value(key)->setText(shown.value(key));
    redraw();
    return taken;
}

// Has an entry for every field, empty ones included, which lets `hasUnsavedEdits` compare whole
// maps.
CompanyFormTexts CompanyEditScreen::texts() const
{
    QHash<QString, QString> values;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        values.insert(it.key(), it.value()->text());
    return values;
}

// Must follow each change of `m_profile`, `m_companyId` or `m_primaryEmployeeId`, as the widgets
// do not watch these members.
void CompanyEditScreen::redraw()
{
    m_logo->setProfile(m_profile);
    m_logoType->setText(logoTypeText(m_profile));
    const bool hasLogo = hasOptimizedLogo(m_profile);
    m_recommended->setVisible(!hasLogo);
    m_logoButton->setText(AppLocalizations::text(hasLogo ? QStringLiteral("replace_logo") : QStringLiteral("upload_logo")));
    // The focus moves before the button is hidden; Qt would otherwise pass it on to a widget of
    // its own choice.
    if (m_deleteLogo->hasFocus() && !hasLogo)
        m_logoButton->setFocus();
    m_deleteLogo->setVisible(hasLogo);
    m_saveFirst->setVisible(!m_companyId);
    m_employees->setVisible(m_companyId.has_value());
    // Reloaded on each redraw, since a save can change the primary employee as well as the company
    // id.
    if (m_companyId)
        m_employees->reload(*m_companyId, m_primaryEmployeeId);
}

// Holding the notice keeps stored values from coming into the fields in the middle of an action.
// The text fields are not disabled, so the user can go on typing while a save runs.
void CompanyEditScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_notice->setHold(busy);
    for (QWidget *control : std::initializer_list<QWidget *>{m_logoButton, m_deleteLogo, m_makeActive})
        setEnabledDuringWork(control, !busy);
    m_save->setBusy(busy);
    m_employees->setBusy(busy);
}

void CompanyEditScreen::showMessage(const QString &text, int durationMs)
{
    TransientMessageBar::showMessage(this, text, durationMs);
}

// The request is built at the click, before the action starts, so it holds the texts of that
// moment. While another action is under way `run` drops this one.
void CompanyEditScreen::save()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this), request = saveRequest(false)] {
        return saveForm(self, request, true);
    }));
}

// Activating is a full save with the flag set, so pending edits are written with it. Unlike
// `save`, it leaves the form open.
void CompanyEditScreen::makeActive()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this), request = saveRequest(true)] {
        return saveForm(self, request, false);
    }));
}

// `m_busy` is checked here although `run` checks it too: the picker opens before `run` is reached,
// and the user would otherwise choose a file only to have it dropped.
void CompanyEditScreen::pickLogo()
{
    if (!m_loaded || m_busy)
        return;
    runDetached(pickAndStoreLogo(this));
}

// Does not save the form first, unlike storing a logo; edits in the fields stay unsaved.
void CompanyEditScreen::deleteLogo()
{
    if (!m_loaded)
        return;
    runDetached(run(this, [self = QPointer<CompanyEditScreen>(this)] { return removeLogo(self); }));
}

void CompanyEditScreen::openEmployee(const std::optional<QString> &employeeId)
{
    if (!m_loaded)
        return;
    runDetached(saveThenOpenEmployee(this, employeeId));
}

// Compares with the baseline instead of tracking keystrokes, so an edit typed and then undone does
// not count. A form that never finished loading has no edits and can be left without a question.
bool CompanyEditScreen::hasUnsavedEdits() const
{
    return m_loaded && texts() != m_savedTexts;
}

void CompanyEditScreen::back()
{
    // The answer may come after the form is gone, so the callback checks the pointer before it
    // navigates.
    const QPointer<CompanyEditScreen> self(this);
    leaveOrAskToDiscard(this, hasUnsavedEdits(), QStringLiteral("discardEditsQuestion"), [self] {
        if (self)
            goBackOrFallback(self->m_navigator, self->m_appBar->fallbackRoute());
    });
}

void CompanyEditScreen::pickPhoneInto()
{
    // The form is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, whereas the captures of this temporary lambda would be gone after the statement,
    // while the coroutine may still be waiting.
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

// Returns true when the action ended without a message key, and false when it failed or was not
// started because another one runs. `action` is a parameter so that its captures live in this
// frame until the task it returns has ended.
QCoro::Task<bool> CompanyEditScreen::run(QPointer<CompanyEditScreen> self, Action action)
{
    if (!self || self->m_busy)
        co_return false;
    self->setBusy(true);
    // Fetched before the wait: a failure is reported even if the form has been destroyed by then
    // and `self` can no longer be used.
    ErrorReporting &reporting = self->m_providers.core.errorReportingProvider.read();
    std::optional<QString> key;
    std::optional<QString> failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (const LogoTooLargeError &) {
        // Recognised by its type and not reported as an error, since the user only has to choose a
        // smaller picture.
        key = QStringLiteral("logo_too_large");
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure) {
        // `LogoFormatError` and `LogoFileError` carry their key as the message, so it is looked
        // for within the error text. Those two cases only show a message; whatever matches neither
        // is reported, and `reportSaveError` supplies the key to show.
        if (failure->contains(QLatin1String("unsupported_logo_format")))
            key = QStringLiteral("unsupported_logo_format");
        else if (failure->contains(QLatin1String("logo_file_not_found")))
            key = QStringLiteral("logo_file_not_found");
        else
            key = reporting.reportSaveError(*failure, std::nullopt, QStringLiteral("save"), QStringLiteral("saveError"),
                                            kCompanyEditScreen);
    }
    if (!self)
        co_return !key;
    if (key)
        self->showMessage(AppLocalizations::text(*key));
    // Exceptions of the action are caught above, so success and failure both come through here.
    // Without this call the buttons would stay disabled and the notice held.
    self->setBusy(false);
    co_return !key;
}

// A snapshot of the form: what is typed after this call is not part of the save. It names the
// company and employee known now, so it must be built anew once a save has changed them.
CompanySaveRequest CompanyEditScreen::saveRequest(bool makeActive)
{
    CompanySaveRequest request;
    request.companyId = m_companyId;
    request.primaryEmployeeId = m_primaryEmployeeId;
    request.texts = texts();
    // Only what the user changed since the form was read or last saved is written.
    request.savedTexts = m_savedTexts;
    // With `m_savesActive` set, an ordinary save asks for activation as well.
    request.makeActive = makeActive || m_savesActive;
    // From then on the form has a company, and the employees section shows.
    request.companyWritten = [self = QPointer<CompanyEditScreen>(this)](const QString &id) {
        if (self)
            self->m_companyId = id;
    };
    return request;
}

// Makes the result of a save the form's new state without touching the fields. The baseline comes
// from the result and not from the fields, so text typed during the save still differs from it and
// counts as an edit.
void CompanyEditScreen::showSaved(const CompanySaveResult &saved)
{
    m_savedTexts = saved.savedTexts;
    // The row as the save stored it, once the action has ended.
    m_notice->readAfterHold();
    m_companyId = saved.companyId;
    m_primaryEmployeeId = saved.primaryEmployeeId;
    m_profile = saved.profile;
    if (saved.profileNotPublished)
        showMessage(kProfileNotPublished);
    redraw();
}

// The saving step shared by the save button, activation, the logo and the employee links. It is
// run as an action of `run`, or within one, and lets exceptions through to it. `popAfter` returns
// to the company list.
QCoro::Task<> CompanyEditScreen::saveForm(QPointer<CompanyEditScreen> self, CompanySaveRequest request, bool popAfter)
{
    if (!self)
        co_return;
    // Only a warning: a number that fails its check is stored all the same, as every tax
    // number is kept (`storedInn`).
    const QString inn = storedInn(request.texts.value(QStringLiteral("inn")));
    // An empty number gets no warning. The message goes out before the save starts and does not
    // hold it up.
    if (!inn.isEmpty() && !isValidInn(inn))
        self->showMessage(kInnWarning, 4000);
    // When this fails, `showSaved` is not reached: the old baseline stays, the edits still count
    // as unsaved, and the form is not left.
    auto saving = self->formService().save(std::move(request));
    const CompanySaveResult saved = co_await std::move(saving);
    if (!self)
        co_return;
    self->showSaved(saved);
    if (popAfter)
        self->m_navigator.goInHomeShell(QStringLiteral("/settings/companies"));
}

// Covers the time before the action: choosing the file. Only the first path is used, and an empty
// answer ends it without a message.
QCoro::Task<> CompanyEditScreen::pickAndStoreLogo(QPointer<CompanyEditScreen> self)
{
    // The picker is open before the action starts: the other buttons stay usable.
    auto picking = self->m_providers.companies.logoPickerProvider.read().pickImages(false);
    const QStringList paths = co_await std::move(picking);
    if (paths.isEmpty() || !self)
        co_return;
    // Another action may have started while the picker was open; `run` then refuses this one and
    // the picked file is not stored.
    auto running = run(self, [self, source = paths.constFirst()] { return storeLogo(self, source); });
    co_await std::move(running);
}

// `self` is used without a check up to the first wait, because `run` calls the action directly
// after its own check.
QCoro::Task<> CompanyEditScreen::storeLogo(QPointer<CompanyEditScreen> self, QString source)
{
    // The company is saved first; a logo that then fails leaves that save standing.
    auto saving = saveForm(self, self->saveRequest(false), false);
    co_await std::move(saving);
    if (!self)
        co_return;
    // A second request is needed: the save above has given the form its company id, employee and
    // baseline through `showSaved`. For a new company the first request had no id to attach a logo
    // to.
    auto replacing = self->formService().replaceLogo(self->saveRequest(false), source);
    const CompanyLogoResult logo = co_await std::move(replacing);
    if (!self)
        co_return;
    // The logo step returns a save result of its own, so the profile and baseline are taken over
    // in the same way as after a plain save.
    self->showSaved(logo.saved);
    if (logo.tooSmall)
        self->showMessage(AppLocalizations::text(QStringLiteral("logo_too_small_warning")));
    if (logo.logoNotPublished)
        self->showMessage(kLogoNotPublished);
}

// Without a company id there is no stored logo, so this ends quietly and `run` counts it as a
// success.
QCoro::Task<> CompanyEditScreen::removeLogo(QPointer<CompanyEditScreen> self)
{
    if (!self || !self->m_companyId)
        co_return;
    auto removing = self->formService().deleteLogo(*self->m_companyId);
    const CompanyFormService::LogoRemoval removal = co_await std::move(removing);
    if (!self)
        co_return;
    if (removal.notPublished)
        self->showMessage(kLogoNotPublished);
    // Only the profile is replaced. The fields and `m_savedTexts` stay as they are, so unsaved
    // edits outlast the removal.
    self->m_profile = removal.profile;
    self->redraw();
}

// Going to the employee form leaves this one, so the edits are saved first. For a new company that
// save also creates the id which the route needs.
QCoro::Task<> CompanyEditScreen::saveThenOpenEmployee(QPointer<CompanyEditScreen> self,
                                                      std::optional<QString> employeeId)
{
    auto running = run(self, [self, request = self->saveRequest(false)] { return saveForm(self, request, false); });
    const bool saved = co_await std::move(running);
    // Only after the company's save succeeded: a failed one shows its message and the
    // form stays, with the user's edits.
    if (!saved || !self || !self->m_companyId)
        co_return;
    self->m_navigator.go(employeeRoute(*self->m_companyId, employeeId));
}

void CompanyEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change needs the same work as a new language, because the icons are drawn in the
    // theme's colours. Events that arrive before `buildForm` has made `m_save` are skipped, as the
    // other widgets may not exist yet.
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) && m_save)
        retranslate();
}

void CompanyEditScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("myCompany")));
    // Fields and headings are walked through their maps, so one added in `buildForm` is translated
    // without a line here. The buttons and hints are set one by one.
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
    // The logo type and the logo button's text depend on the profile, so `redraw` sets them too; a
    // change to either rule has to be made in both places.
    m_logoType->setText(logoTypeText(m_profile));
    m_logoButton->setText(AppLocalizations::text(hasOptimizedLogo(m_profile) ? QStringLiteral("replace_logo")
                                                                             : QStringLiteral("upload_logo")));
}

} // namespace kelmor
