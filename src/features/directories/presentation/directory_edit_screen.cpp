#include "features/directories/presentation/directory_edit_screen.h"

#include "core/contacts/contact_pick.h"
#include "core/database/local_data_revision.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/sync/bound_company.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/elided_check_box.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/stored_row_notice.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/directories/presentation/bound_company_refusal.h"
#include "features/directories/presentation/directory_form_controls.h"
#include "features/directories/presentation/directory_form_fields.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/documents/presentation/widgets/severity_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kDirectoryEditScreen = QStringLiteral("directory_edit");

// A text as the form stores it: trimmed, and an empty text rather than no value.
QString storedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

QString fieldTextOf(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("") : value.toString();
}

// Fills a drop-down with the live rows of `table`; a failed read leaves its fixed items.
QCoro::Task<> fillDropdown(QPointer<DirectoryRowDropdown> dropdown, DirectoryRepository *directories, QString table,
                           DirectoryScope scope)
{
    QList<DirectoryEntity> rows;
    bool read = true;
    try {
        auto reading = directories->list(table, std::move(scope));
        rows = co_await std::move(reading);
    } catch (...) {
        read = false;
    }
    if (read && dropdown)
        dropdown->showRows(rows);
}

} // namespace

DirectoryEditScreen::DirectoryEditScreen(DirectoryFormParams params, CoreProviders &core,
                                         DirectoryProviders &directories, DocumentProviders &documents,
                                         Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_definition(findDirectoryDefinition(m_params.table)), m_core(core),
      m_directories(directories), m_documents(documents), m_navigator(navigator), m_savedId(m_params.id)
{
    setObjectName(QStringLiteral("DirectoryEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    QList<QWidget *> actions;
    if (m_params.id) {
        m_delete = makeIconToolButton(DocumentIcons::deleteOutline(), QString(), QStringLiteral("directoryDelete"),
                                      this);
        connect(m_delete, &QToolButton::clicked, this, &DirectoryEditScreen::deleteRow);
        actions.append(m_delete);
    }
    m_appBar = new KelmorAppBar(
        navigator,
        {QString(), directoryFormBackRoute(m_params.back, m_params.table), actions, true, true, [this] { back(); }},
        this);

    // Another device's values come into the fields the user left alone.
    m_notice = new StoredRowNotice(m_core.localDataRevisionProvider.read(), [this] { readStored(); }, this);
    m_pages = new LoadStatePages(this);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("directoryFormColumn"));
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);
    m_fields = column;
    m_formPage = centredScrollColumn(m_column, kContentMaxWidth, m_pages);
    m_pages->addContent(m_formPage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_notice);
    layout->addWidget(m_pages, 1);

    auto *saveKeys = new QShortcut(QKeySequence::Save, this);
    saveKeys->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKeys, &QShortcut::activated, this, &DirectoryEditScreen::save);

    if (m_definition) {
        for (const DirectoryField &field : m_definition->fields)
            m_values.insert(field.key, QStringLiteral(""));
        if (m_params.table == QLatin1String("clients"))
            m_values.insert(QStringLiteral("client_type"), QStringLiteral("organization"));
    }
    retranslate();
    load();
}

DirectoryEditScreen::~DirectoryEditScreen() = default;

void DirectoryEditScreen::load()
{
    m_read.drop();
    m_pages->showLoading();
    updateDeleteButton();
    if (!m_definition) {
        // No definition: nothing can be read or shown, and the repository would refuse it.
        runDetached(
            m_core.errorReportingProvider.read().logError(QStringLiteral("Unsupported directory: ") + m_params.table,
                                                          std::nullopt, QStringLiteral("load"), kDirectoryEditScreen));
        showLoadFailure();
        return;
    }
    if (m_params.id) {
        // A change meanwhile is read once the row has been shown.
        m_notice->setHold(true);
        m_read.start<std::optional<DirectoryEntity>>(
            this,
            m_directories.directoryRepositoryProvider.read().byId(m_params.table, *m_params.id,
                                                                  directoryFormScope(m_params.back)),
            [this](std::optional<DirectoryEntity> row) {
                showRow(row ? std::optional<ColumnMap>(row->values) : std::nullopt);
            },
            [this](std::exception_ptr error) {
                runDetached(m_core.errorReportingProvider.read().logError(
                    errorText(error), std::nullopt, QStringLiteral("load"), kDirectoryEditScreen));
                showLoadFailure();
            });
        return;
    }
    if (m_params.clientId) {
        for (const QString &column : {QStringLiteral("client_id"), QStringLiteral("company_id")})
            if (m_values.contains(column))
                m_values.insert(column, *m_params.clientId);
    }
    showRow(std::nullopt);
}

QHash<QString, QString> DirectoryEditScreen::textsOf(const ColumnMap &row) const
{
    QHash<QString, QString> texts;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        texts.insert(it.key(), fieldTextOf(row.value(it.key())));
    if (m_params.table == QLatin1String("clients") && texts.value(QStringLiteral("client_type")).trimmed().isEmpty())
        texts.insert(QStringLiteral("client_type"), QStringLiteral("organization"));
    return texts;
}

void DirectoryEditScreen::showRow(std::optional<ColumnMap> row)
{
    if (row)
        m_values = textsOf(*row);
    m_savedValues = m_values;
    buildForm();
    m_pages->showContent();
    m_notice->setHold(false);
    updateDeleteButton();
    if (m_firstControl)
        m_firstControl->setFocus();
}

void DirectoryEditScreen::readStored()
{
    if (!m_savedId || state() != State::Form)
        return;
    m_notice->read<std::optional<DirectoryEntity>>(
        m_directories.directoryRepositoryProvider.read().byId(m_params.table, *m_savedId,
                                                              directoryFormScope(m_params.back)),
        [this](std::optional<DirectoryEntity> row) { return row ? takeStored(textsOf(row->values)) : QStringList(); },
        [this](std::exception_ptr error) {
            runDetached(m_core.errorReportingProvider.read().logError(errorText(error), std::nullopt,
                                                                      QStringLiteral("load"), kDirectoryEditScreen));
        });
}

QStringList DirectoryEditScreen::takeStored(const QHash<QString, QString> &stored)
{
    QStringList shown;
    bool rebuild = false;
    for (const QString &column : takeStoredTexts(m_values, m_savedValues, stored)) {
        // A column the form does not show (a client's address) only keeps its text.
        if (!m_shownColumns.contains(column))
            continue;
        shown.append(column);
        const QString text = m_values.value(column);
        switch (directoryFieldControl(m_params.table, column)) {
        case DirectoryFieldControl::CompanyDropdown:
        case DirectoryFieldControl::ClientDropdown:
            if (m_rowDropdown)
                m_rowDropdown->setValue(text);
            break;
        case DirectoryFieldControl::SeverityDropdown:
            if (m_severity)
                m_severity->setText(text);
            break;
        case DirectoryFieldControl::PrimarySwitch:
            if (m_primary)
                m_primary->setChecked(text.trimmed() == QLatin1String("1"));
            break;
        case DirectoryFieldControl::RegistrationCode:
            if (m_registrationCode)
                m_registrationCode->setText(text);
            break;
        case DirectoryFieldControl::ClientTypeSwitch:
            // The fields follow the type.
            rebuild = true;
            break;
        case DirectoryFieldControl::Text:
            if (RequiredTextField *field = m_textFields.value(column))
                field->setText(text);
            break;
        }
    }
    if (rebuild)
        buildForm();
    return shown;
}

void DirectoryEditScreen::showLoadFailure()
{
    m_pages->showError({.messageKey = QStringLiteral("unexpected_error"),
                        .actionKey = QStringLiteral("startup_retry"),
                        .onAction = [this] { load(); },
                        .icon = DocumentIcons::errorOutline()},
                       true);
    updateDeleteButton();
}

EmptyState *DirectoryEditScreen::errorView() const
{
    return m_pages->errorView();
}

DirectoryEditScreen::State DirectoryEditScreen::state() const
{
    switch (m_pages->state()) {
    case LoadStatePages::State::Content:
        return State::Form;
    case LoadStatePages::State::Error:
        return State::Error;
    case LoadStatePages::State::Loading:
        break;
    }
    return State::Loading;
}

void DirectoryEditScreen::updateDeleteButton()
{
    if (m_delete)
        m_delete->setEnabled(state() == State::Form && !m_busy);
}

void DirectoryEditScreen::buildForm()
{
    // The form is built anew when the client type changes: the fields, their labels and
    // input profiles follow it, and the drop-downs read their rows again.
    const bool hadFocus = m_fieldsHolder && m_fieldsHolder->isAncestorOf(focusWidget());
    if (m_fieldsHolder) {
        m_fields->removeWidget(m_fieldsHolder);
        m_fieldsHolder->hide();
        m_fieldsHolder->deleteLater();
    }
    m_textFields.clear();
    m_rowDropdown = nullptr;
    m_clientType = nullptr;
    m_severity = nullptr;
    m_primary = nullptr;
    m_registrationCode = nullptr;

    m_fieldsHolder = new QWidget(m_column);
    auto *fields = new QVBoxLayout(m_fieldsHolder);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    const QList<DirectoryField> shown =
        visibleDirectoryFields(*m_definition, m_values.value(QStringLiteral("client_type")));
    m_shownColumns.clear();
    m_firstControl = nullptr;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        m_shownColumns.append(shown[i].key);
        QWidget *made = control(shown[i], i + 1 == shown.size(), m_fieldsHolder);
        if (!m_firstControl)
            m_firstControl = made;
        fields->addWidget(made);
    }
    fields->addSpacing(12);
    m_save = new BusyButton(m_fieldsHolder);
    m_save->setObjectName(QStringLiteral("directorySave"));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    m_save->setIdleContent(AppLocalizations::text(QStringLiteral("save")),
                           DocumentIcons::save().icon(20, shownTheme(this).scheme.onPrimary));
    m_save->setBusy(m_busy);
    activateOnReturn(m_save);
    connect(m_save, &QPushButton::clicked, this, &DirectoryEditScreen::save);
    fields->addWidget(m_save);
    fields->addStretch();
    m_fields->addWidget(m_fieldsHolder);
    if (hadFocus && m_firstControl)
        m_firstControl->setFocus();
}

QWidget *DirectoryEditScreen::control(const DirectoryField &field, bool last, QWidget *parent)
{
    const QString column = field.key;
    const QString text = m_values.value(column);
    DirectoryRepository &directories = m_directories.directoryRepositoryProvider.read();
    switch (directoryFieldControl(m_params.table, column)) {
    case DirectoryFieldControl::CompanyDropdown:
    case DirectoryFieldControl::ClientDropdown: {
        const bool company = directoryFieldControl(m_params.table, column) == DirectoryFieldControl::CompanyDropdown;
        m_rowDropdown = new DirectoryRowDropdown(
            company ? AppLocalizations::text(field.label) : AppLocalizations::text(QStringLiteral("client")),
            company ? std::nullopt : std::optional<QString>(AppLocalizations::text(QStringLiteral("no_client_link"))),
            text, parent);
        connect(m_rowDropdown, &DirectoryRowDropdown::valueChosen, this,
                [this, column](const QString &value) { m_values.insert(column, value); });
        runDetached(fillDropdown(m_rowDropdown, &directories,
                                 company ? QStringLiteral("companies") : QStringLiteral("clients"),
                                 directoryFormScope(m_params.back)));
        return m_rowDropdown;
    }
    case DirectoryFieldControl::SeverityDropdown:
        m_severity = new SeverityPicker(parent);
        m_severity->setText(text);
        connect(m_severity, &SeverityPicker::textChosen, this,
                [this, column](const QString &value) { m_values.insert(column, value); });
        return m_severity;
    case DirectoryFieldControl::PrimarySwitch:
        // A label longer than a narrow window: it takes a second line.
        m_primary = new ElidedCheckBox(AppLocalizations::text(QStringLiteral("set_as_primary_executor")), parent);
        m_primary->setObjectName(QStringLiteral("primaryExecutor"));
        m_primary->setChecked(text.trimmed() == QLatin1String("1"));
        connect(m_primary, &QCheckBox::toggled, this, [this, column](bool on) {
            m_values.insert(column, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        return m_primary;
    case DirectoryFieldControl::RegistrationCode: {
        auto *holder = new QWidget(parent);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        m_registrationCode =
            new LabeledTextField(AppLocalizations::text(QStringLiteral("employee_registration_code")), 1,
                                 KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Technical), holder);
        m_registrationCode->setText(text);
        m_registrationCode->setEnabled(false);
        auto *hint = new ClampedLabel(2, holder);
        hint->setText(AppLocalizations::text(QStringLiteral("employee_registration_hint")));
        setTextStyle(hint, TextStyle::BodySmall);
        layout->addWidget(m_registrationCode);
        layout->addWidget(hint);
        return holder;
    }
    case DirectoryFieldControl::ClientTypeSwitch:
        m_clientType = new ClientTypeSwitch(text, parent);
        connect(m_clientType, &ClientTypeSwitch::valueChosen, this, [this, column](const QString &value) {
            if (ClientTypeSwitch::shownValue(m_values.value(column)) == value)
                return;
            m_values.insert(column, value);
            // Later: the segment that was clicked goes with the old form.
            QMetaObject::invokeMethod(this, &DirectoryEditScreen::buildForm, Qt::QueuedConnection);
        });
        return m_clientType;
    case DirectoryFieldControl::Text:
        break;
    }
    return textControl(field, last, parent);
}

QWidget *DirectoryEditScreen::textControl(const DirectoryField &field, bool last, QWidget *parent)
{
    const QString column = field.key;
    const KelmorTextInputProfile profile =
        directoryFieldProfile(m_params.table, field, m_values.value(QStringLiteral("client_type")));
    const KelmorTextInputConfig config = KelmorTextInputConfig::forProfile(
        profile, last ? TextInputAction::Done : TextInputAction::Next, field.lines > 1);
    auto *input = new RequiredTextField(AppLocalizations::text(field.label), field.lines, config, field.required,
                                        parent);
    input->setObjectName(QStringLiteral("field_") + column);
    input->setText(m_values.value(column));
    connect(input, &RequiredTextField::textEdited, this,
            [this, column](const QString &text) { m_values.insert(column, text); });
    if (column == QLatin1String("phone")) {
        auto *pick = makeIconToolButton(AppIcons::contacts(),
                                        AppLocalizations::text(QStringLiteral("pick_from_contacts")),
                                        QStringLiteral("pickFromContacts"), input);
        connect(pick, &QToolButton::clicked, this, [this, column] { pickPhone(column); });
        input->field()->setTrailingWidget(pick);
    }
    if (last && input->field()->lineEdit())
        connect(input->field()->lineEdit(), &QLineEdit::returnPressed, this, &DirectoryEditScreen::save);
    m_textFields.insert(column, input);
    return input;
}

void DirectoryEditScreen::pickPhone(const QString &column)
{
    const QPointer<DirectoryEditScreen> self(this);
    runDetached([](QPointer<DirectoryEditScreen> self, QString column) -> QCoro::Task<> {
        auto picking = pickContactPhone();
        const ContactPickResult result = co_await std::move(picking);
        if (!self)
            co_return;
        if (result.status == ContactPickStatus::Picked && result.phone) {
            self->m_values.insert(column, *result.phone);
            if (RequiredTextField *field = self->m_textFields.value(column))
                field->setText(*result.phone);
            co_return;
        }
        if (const std::optional<QString> key = contactPickMessageKey(result.status))
            TransientMessageBar::showMessage(self, AppLocalizations::text(*key));
    }(self, column));
}

void DirectoryEditScreen::save()
{
    if (m_busy || state() != State::Form)
        return;
    RequiredTextField *firstError = nullptr;
    for (const QString &column : std::as_const(m_shownColumns)) {
        RequiredTextField *field = m_textFields.value(column);
        if (field && !field->validate() && !firstError)
            firstError = field;
    }
    if (firstError) {
        firstError->setFocus();
        return;
    }
    // A new row is written whole; a stored one only with what the user changed since it
    // was read or last saved, so values another writer changed meanwhile (a folding that
    // moved an employee and took its primary flag, another device) stay as they are.
    const bool stored = m_savedId.has_value();
    ColumnMap values;
    for (const DirectoryField &field : m_definition->fields) {
        const QString text = storedText(m_values.value(field.key));
        if (!stored || text != storedText(m_savedValues.value(field.key)))
            values.set(field.key, text);
    }
    runDetached(runSave(this, std::move(values), m_values));
}

QCoro::Task<> DirectoryEditScreen::runSave(QPointer<DirectoryEditScreen> self, ColumnMap values,
                                           QHash<QString, QString> texts)
{
    self->setBusy(true);
    Navigator *navigator = &self->m_navigator;
    const DirectoryFormParams params = self->m_params;
    DirectoryRepository *directories = &self->m_directories.directoryRepositoryProvider.read();
    DocumentRepository *documents = &self->m_documents.documentRepositoryProvider.read();
    std::optional<QString> error;
    QString savedId;
    try {
        auto saving = self->m_savedId ? directories->saveChanges(params.table, *self->m_savedId, std::move(values))
                                      : directories->save(params.table, std::move(values), std::nullopt,
                                                          directoryFormScope(params.back));
        savedId = co_await std::move(saving);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        if (self)
            self->failed(*error, QStringLiteral("save"));
        co_return;
    }
    if (!self)
        co_return;
    // A retry after a failed document write updates this row instead of adding another.
    self->m_savedId = savedId;
    self->m_savedValues = texts;
    // The row as the save stored it, should the form stay.
    self->m_notice->readAfterHold();
    if (params.back.returnsToDocument()) {
        try {
            auto choosing = documentColumnsForSavedRow(directories, *params.back.block, params.table, savedId,
                                                       directoryFormScope(params.back));
            const std::optional<ColumnMap> columns = co_await std::move(choosing);
            if (columns) {
                auto writing = documents->autosave(*params.back.documentId, *columns);
                co_await std::move(writing);
            }
        } catch (...) {
            error = errorText(std::current_exception());
        }
        if (!self)
            co_return;
        if (error) {
            self->failed(*error, QStringLiteral("autosave"));
            co_return;
        }
        goToReturnBlock(*navigator, params.back);
        co_return;
    }
    navigator->goInHomeShell(directoryFormExitRoute(params.back, params.table));
}

void DirectoryEditScreen::deleteRow()
{
    if (m_busy || !m_params.id || state() != State::Form)
        return;
    askToDeleteRecord(this, [self = QPointer<DirectoryEditScreen>(this)] {
        if (self && !self->m_busy && self->state() == State::Form)
            runDetached(runDelete(self));
    });
}

bool DirectoryEditScreen::hasUnsavedEdits() const
{
    return state() == State::Form && m_values != m_savedValues;
}

void DirectoryEditScreen::back()
{
    const QPointer<DirectoryEditScreen> self(this);
    leaveOrAskToDiscard(this, hasUnsavedEdits(), QStringLiteral("discardEditsQuestion"), [self] {
        if (!self)
            return;
        // Opened from a block's picker (which replaced the stack): back at the block, that
        // picker has the focus.
        if (!self->m_navigator.canPop() && self->m_params.back.returnsToDocument())
            goToReturnBlock(self->m_navigator, self->m_params.back);
        else
            goBackOrFallback(self->m_navigator, self->m_appBar->fallbackRoute());
    });
}

QCoro::Task<> DirectoryEditScreen::runDelete(QPointer<DirectoryEditScreen> self)
{
    self->setBusy(true);
    Navigator *navigator = &self->m_navigator;
    const DirectoryFormParams params = self->m_params;
    std::optional<QString> error;
    bool refused = false;
    try {
        auto deleting = self->m_directories.directoryRepositoryProvider.read().deleteRow(params.table, *params.id);
        co_await std::move(deleting);
    } catch (const BoundCompanyDeletion &) {
        refused = true;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (refused) {
        // The company every device of the organisation works for: nothing failed, it is
        // simply not this device's to delete.
        self->setBusy(false);
        showBoundCompanyRefusal(self);
        co_return;
    }
    if (error) {
        self->failed(*error, QStringLiteral("delete"));
        co_return;
    }
    // The document that names the row keeps its column.
    navigator->goInHomeShell(directoryFormExitRoute(params.back, params.table));
}

void DirectoryEditScreen::failed(const QString &error, const QString &action)
{
    setBusy(false);
    const QString key = m_core.errorReportingProvider.read().reportSaveError(
        error, std::nullopt, action, QStringLiteral("saveError"), kDirectoryEditScreen);
    TransientMessageBar::showMessage(this, AppLocalizations::text(key));
}

void DirectoryEditScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_notice->setHold(busy);
    if (m_save)
        m_save->setBusy(busy);
    if (m_delete)
        m_delete->setEnabled(!busy && state() == State::Form);
}

void DirectoryEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_pages) {
        retranslate();
        if (state() == State::Form)
            buildForm();
    }
}

void DirectoryEditScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(m_params.id ? QStringLiteral("edit") : QStringLiteral("add")));
    if (m_delete) {
        m_delete->setToolTip(AppLocalizations::text(QStringLiteral("delete")));
        m_delete->setAccessibleName(m_delete->toolTip());
    }
}

} // namespace kelmor
