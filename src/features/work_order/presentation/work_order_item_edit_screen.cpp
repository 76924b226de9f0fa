#include "features/work_order/presentation/work_order_item_edit_screen.h"

#include "core/database/record_deleted_error.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/discard_question.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_combo_box.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/work_order_amount.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/work_order/presentation/work_order_inputs.h"
#include "features/work_order/presentation/work_order_line_texts.h"
#include "features/work_order/presentation/work_order_operation_group_form.h"
#include "features/work_order/presentation/work_order_part_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kItemFormWidth = 840;

// One input of a kind's form: the column it edits, its label and its visible lines.
struct LineItemField {
    QString column;
    QString labelKey;
    int lines;
};

QList<LineItemField> lineItemFields(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        return {{QStringLiteral("defect_reason"), QStringLiteral("defect_reason"), 2},
                {QStringLiteral("operation_name"), QStringLiteral("operation_name"), 2},
                {QStringLiteral("labor_hours"), QStringLiteral("labor_hours"), 1}};
    case WorkOrderLineKind::CostLine:
        return {{QStringLiteral("name"), QStringLiteral("work_name"), 1},
                {QStringLiteral("unit"), QStringLiteral("unit"), 1},
                {QStringLiteral("quantity"), QStringLiteral("quantity"), 1},
                {QStringLiteral("unit_price"), QStringLiteral("unit_price"), 1},
                {QStringLiteral("total_price"), QStringLiteral("total_price"), 1}};
    case WorkOrderLineKind::Material:
        return {{QStringLiteral("article_or_name"), QStringLiteral("article_or_name"), 1},
                {QStringLiteral("unit"), QStringLiteral("unit"), 1},
                {QStringLiteral("quantity"), QStringLiteral("quantity"), 1},
                {QStringLiteral("unit_price"), QStringLiteral("unit_price"), 1},
                {QStringLiteral("total_price"), QStringLiteral("total_price"), 1}};
    case WorkOrderLineKind::Period:
        return {{QStringLiteral("work_date"), QStringLiteral("work_date"), 1},
                {QStringLiteral("start_time"), QStringLiteral("start_time"), 1},
                {QStringLiteral("end_time"), QStringLiteral("end_time"), 1}};
    }
    return {};
}

QStringList lineItemColumns(WorkOrderLineKind kind)
{
    QStringList columns;
    for (const LineItemField &field : lineItemFields(kind))
        columns.append(field.column);
    return columns;
}

bool hasAutoTotal(WorkOrderLineKind kind)
{
    return kind == WorkOrderLineKind::CostLine || kind == WorkOrderLineKind::Material;
}

bool isDecimalColumn(const QString &column)
{
    return column == QLatin1String("quantity") || column == QLatin1String("unit_price") ||
           column == QLatin1String("total_price") || column == QLatin1String("labor_hours");
}

// A text as stored: trimmed, and an empty text rather than no value.
QString storedLineText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The stored values of a line, by column; a NULL one is the empty text.
QHash<QString, QString> lineValues(const WorkOrderLineRecord &line)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    if (const auto *operation = std::get_if<WorkOrderOperation>(&line))
        return {{QStringLiteral("defect_reason"), text(operation->defectReason)},
                {QStringLiteral("operation_name"), operation->operationName},
                {QStringLiteral("labor_hours"), text(operation->laborHours)}};
    if (const auto *cost = std::get_if<WorkOrderCostLine>(&line))
        return {{QStringLiteral("name"), cost->name},
                {QStringLiteral("unit"), text(cost->unit)},
                {QStringLiteral("quantity"), text(cost->quantity)},
                {QStringLiteral("unit_price"), text(cost->unitPrice)},
                {QStringLiteral("total_price"), text(cost->totalPrice)}};
    if (const auto *material = std::get_if<WorkOrderMaterial>(&line))
        return {{QStringLiteral("article_or_name"), material->articleOrName},
                {QStringLiteral("unit"), text(material->unit)},
                {QStringLiteral("quantity"), text(material->quantity)},
                {QStringLiteral("unit_price"), text(material->unitPrice)},
                {QStringLiteral("total_price"), text(material->totalPrice)}};
    const auto &period = std::get<WorkOrderPeriod>(line);
    return {{QStringLiteral("work_date"), text(period.workDate)},
            {QStringLiteral("start_time"), text(period.startTime)},
            {QStringLiteral("end_time"), text(period.endTime)}};
}

// What one save writes: the form's texts taken when Save was pressed.
struct LineItemWrite {
    QString documentId;
    WorkOrderLineKind kind;
    std::optional<QString> itemId;
    QHash<QString, QString> texts; // trimmed, by column
    std::optional<QString> partId;
    std::optional<QString> periodComment;
    QString reason;
    QList<WorkOrderOperationGroupForm::Entry> operations; // a new operation group
    bool group = false;
};

QCoro::Task<> writeLineItem(WorkOrderRepository *lines, LineItemWrite w)
{
    if (w.group) {
        // The rows are written one after the other, so they follow each other in row order.
        for (const WorkOrderOperationGroupForm::Entry &entry : std::as_const(w.operations)) {
            if (entry.name.isEmpty())
                continue;
            auto saving = lines->saveOperation(w.documentId, textOrNone(w.reason), textOrNone(entry.hours), entry.name);
            co_await std::move(saving);
        }
        co_return;
    }
    const auto t = [&w](const char *column) { return storedLineText(w.texts.value(QString::fromLatin1(column))); };
    switch (w.kind) {
    case WorkOrderLineKind::Operation: {
        auto saving =
            lines->saveOperation(w.documentId, t("defect_reason"), t("labor_hours"), t("operation_name"), w.itemId);
        co_await std::move(saving);
        break;
    }
    case WorkOrderLineKind::CostLine: {
        auto saving = lines->saveCostLine(w.documentId, t("name"), t("unit"), w.itemId, t("quantity"), t("unit_price"),
                                          t("total_price"));
        co_await std::move(saving);
        break;
    }
    case WorkOrderLineKind::Material: {
        auto saving = lines->saveMaterial(w.documentId, t("article_or_name"), t("unit"), t("quantity"), t("unit_price"),
                                          t("total_price"), w.partId, w.itemId);
        co_await std::move(saving);
        break;
    }
    case WorkOrderLineKind::Period: {
        auto saving =
            lines->savePeriod(w.documentId, t("work_date"), t("start_time"), t("end_time"), w.periodComment, w.itemId);
        co_await std::move(saving);
        break;
    }
    }
}

} // namespace

WorkOrderItemEditScreen::WorkOrderItemEditScreen(QString documentId, WorkOrderLineKind kind,
                                                 std::optional<QString> itemId, bool fromPreview, CoreProviders &core,
                                                 DirectoryProviders &directories, DocumentProviders &documents,
                                                 Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_kind(kind), m_itemId(std::move(itemId)),
      m_fromPreview(fromPreview), m_core(core), m_directories(directories), m_documents(documents),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("WorkOrderItemEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_fields = new BlockFieldSet(isNewOperationGroup() ? QStringList{} : lineItemColumns(m_kind), this);
    m_appBar = new KelmorAppBar(
        navigator,
        {AppLocalizations::text(workOrderKindTitleKey(m_kind)), listRoute(), {}, true, true, [this] { back(); }}, this);

    m_pages = new LoadStatePages(this);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("lineItemForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (isNewOperationGroup()) {
        m_groupForm = new WorkOrderOperationGroupForm(form);
        column->addWidget(m_groupForm);
        connect(m_groupForm, &WorkOrderOperationGroupForm::rowsChanged, this, &WorkOrderItemEditScreen::updateTabOrder);
    } else {
        buildItemForm(column);
    }
    column->addSpacing(4);
    m_save = new QPushButton(DocumentIcons::save().icon(20, shownTheme(this).scheme.onPrimary),
                             AppLocalizations::text(QStringLiteral("save")), form);
    m_save->setObjectName(QStringLiteral("saveLineItem"));
    setButtonKind(m_save, ButtonKind::Filled);
    m_save->setMinimumHeight(52);
    activateOnReturn(m_save);
    connect(m_save, &QPushButton::clicked, this, &WorkOrderItemEditScreen::save);
    column->addWidget(m_save);
    column->addStretch();
    m_pages->addContent(centredScrollColumn(form, kItemFormWidth, m_pages));
    updateTabOrder();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);
    runDetached(load(this));
}

WorkOrderItemEditScreen::~WorkOrderItemEditScreen() = default;

bool WorkOrderItemEditScreen::isNewOperationGroup() const
{
    return m_kind == WorkOrderLineKind::Operation && !m_itemId;
}

QString WorkOrderItemEditScreen::listRoute() const
{
    return workOrderItemsRoute(m_documentId, m_kind, m_fromPreview);
}

void WorkOrderItemEditScreen::buildItemForm(QVBoxLayout *column)
{
    QWidget *form = column->parentWidget();
    if (m_kind == WorkOrderLineKind::Material) {
        const QPointer<WorkOrderItemEditScreen> self(this);
        m_partPicker = new WorkOrderPartPicker(
            std::nullopt, m_directories.directoryRepositoryProvider.read(),
            DirectoryScope::namedBy(QStringLiteral("documents"), m_documentId),
            [self](const std::optional<DirectoryEntity> &part) {
                if (self)
                    self->applyPart(part);
            },
            form);
        column->addWidget(m_partPicker);
        m_inputs.append(m_partPicker->comboBox());
    }
    for (const LineItemField &spec : lineItemFields(m_kind)) {
        const QString label = AppLocalizations::text(spec.labelKey);
        if (spec.column == QLatin1String("unit")) {
            addUnitBox(column);
            continue;
        }
        if (spec.column == QLatin1String("work_date")) {
            auto *date = new WorkOrderDateField(label, spec.column, false, *m_fields, form);
            column->addWidget(date);
            m_inputs.append(date->field()->input());
            continue;
        }
        if (spec.column == QLatin1String("start_time") || spec.column == QLatin1String("end_time")) {
            auto *time = new WorkOrderTimeField(label, spec.column, *m_fields, form);
            column->addWidget(time);
            m_inputs.append(time->field()->input());
            continue;
        }
        // Names and reasons are sentences whatever their column is called.
        const KelmorTextInputProfile profile =
            isDecimalColumn(spec.column) ? KelmorTextInputProfile::Decimal : KelmorTextInputProfile::Sentence;
        auto *field = new LabeledTextField(
            label, spec.lines, KelmorTextInputConfig::forProfile(profile, TextInputAction::Next, spec.lines > 1), form);
        field->setObjectName(QStringLiteral("field_") + spec.column);
        m_fields->bind(field, spec.column);
        m_textFields.insert(spec.column, field);
        if (spec.column == QLatin1String("total_price") && hasAutoTotal(m_kind)) {
            // Computed: no Tab stop, and the hint under it.
            field->lineEdit()->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
            field->lineEdit()->setFocusPolicy(Qt::NoFocus);
            auto *hint = new QLabel(AppLocalizations::text(QStringLiteral("computed_automatically")), form);
            hint->setObjectName(QStringLiteral("totalHint"));
            hint->setWordWrap(true);
            setTextStyle(hint, TextStyle::BodyMediumMuted);
            auto *total = new QVBoxLayout;
            total->setSpacing(4);
            total->addWidget(field);
            total->addWidget(hint);
            column->addLayout(total);
            continue;
        }
        column->addWidget(field);
        m_inputs.append(field->input());
    }
    if (hasAutoTotal(m_kind)) {
        connect(m_fields, &BlockFieldSet::changed, this, [this](const QString &changed) {
            if (changed == QLatin1String("quantity") || changed == QLatin1String("unit_price"))
                recomputeTotal();
        });
    }
}

void WorkOrderItemEditScreen::addUnitBox(QVBoxLayout *column)
{
    const LabeledComboBox unit = makeLabeledComboBox(AppLocalizations::text(QStringLiteral("unit")),
                                                     QStringLiteral("unitBox"), 6, column->parentWidget());
    m_unitBox = unit.comboBox;
    QWidget *box = unit.widget;
    column->addWidget(box);
    m_inputs.append(m_unitBox);
    connect(m_unitBox, &QComboBox::activated, this,
            [this](int index) { m_fields->setText(QStringLiteral("unit"), m_unitBox->itemText(index)); });
    connect(m_fields, &BlockFieldSet::changed, this, [this](const QString &changed) {
        if (changed == QLatin1String("unit"))
            refreshUnits();
    });
    refreshUnits();
}

void WorkOrderItemEditScreen::refreshUnits()
{
    const QString current = m_fields->text(QStringLiteral("unit")).trimmed();
    const QStringList choices = workOrderUnitChoices(m_kind, current);
    QStringList shown;
    for (int i = 0; i < m_unitBox->count(); ++i)
        shown.append(m_unitBox->itemText(i));
    // The list changes only when a unit outside it comes or goes.
    if (shown != choices) {
        m_unitBox->clear();
        m_unitBox->addItems(choices);
    }
    m_unitBox->setCurrentIndex(current.isEmpty() ? -1 : int(choices.indexOf(current)));
}

void WorkOrderItemEditScreen::recomputeTotal()
{
    if (!m_fields->has(QStringLiteral("total_price")))
        return;
    m_fields->setText(QStringLiteral("total_price"),
                      multiplyWorkOrderAmount(m_fields->text(QStringLiteral("quantity")),
                                              m_fields->text(QStringLiteral("unit_price"))));
}

void WorkOrderItemEditScreen::applyPart(const std::optional<DirectoryEntity> &part)
{
    m_partId = part ? std::optional<QString>(part->id) : std::nullopt;
    if (m_partPicker)
        m_partPicker->setChosenId(m_partId);
    if (!part)
        return;
    const auto value = [&part](const char *column) {
        const QVariant stored = part->values.value(QString::fromLatin1(column));
        return stored.isNull() ? QString() : stored.toString();
    };
    m_fields->setText(QStringLiteral("article_or_name"), part->title);
    m_fields->setText(QStringLiteral("unit"), value("unit"));
    m_fields->setText(QStringLiteral("unit_price"), value("unit_price"));
    recomputeTotal();
}

void WorkOrderItemEditScreen::updateTabOrder()
{
    QList<QWidget *> chain = m_groupForm ? m_groupForm->focusChain() : m_inputs;
    chain.append(m_save);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

QCoro::Task<> WorkOrderItemEditScreen::load(QPointer<WorkOrderItemEditScreen> self)
{
    // A failed read is not caught: runDetached journals it and the progress ring stays,
    // so nothing half-read can be saved.
    std::optional<WorkOrderLineRecord> line;
    if (self->m_itemId) {
        auto read = self->m_documents.workOrderRepositoryProvider.read().byId(self->m_kind, *self->m_itemId);
        line = co_await std::move(read);
    }
    if (self)
        self->showLine(line);
}

void WorkOrderItemEditScreen::showLine(const std::optional<WorkOrderLineRecord> &line)
{
    if (line) {
        const QHash<QString, QString> values = lineValues(*line);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_fields->setText(it.key(), it.value());
        if (const auto *material = std::get_if<WorkOrderMaterial>(&*line)) {
            m_partId = material->partId;
            if (m_partPicker)
                m_partPicker->setChosenId(m_partId);
        }
        if (const auto *period = std::get_if<WorkOrderPeriod>(&*line))
            m_periodComment = period->comment;
    }
    // The stored total gives way to the product of what is stored.
    if (hasAutoTotal(m_kind))
        recomputeTotal();
    m_readTexts = m_fields->texts();
    m_readPartId = m_partId;
    m_loaded = true;
    m_pages->showContent();
    const QList<QWidget *> chain = m_groupForm ? m_groupForm->focusChain() : m_inputs;
    if (!chain.isEmpty())
        chain.first()->setFocus();
}

void WorkOrderItemEditScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
}

bool WorkOrderItemEditScreen::hasUnsavedEdits() const
{
    if (!m_loaded)
        return false;
    if (m_groupForm)
        return m_groupForm->hasInput();
    return m_fields->texts() != m_readTexts || m_partId != m_readPartId;
}

void WorkOrderItemEditScreen::back()
{
    const QPointer<WorkOrderItemEditScreen> self(this);
    leaveOrAskToDiscard(this, hasUnsavedEdits(), QStringLiteral("discardEditsQuestion"), [self] {
        if (self)
            goBackOrFallback(self->m_navigator, self->listRoute());
    });
}

void WorkOrderItemEditScreen::save()
{
    if (!m_loaded || m_saving)
        return;
    runDetached(saveAndLeave(this));
}

QCoro::Task<> WorkOrderItemEditScreen::saveAndLeave(QPointer<WorkOrderItemEditScreen> self)
{
    // One save at a time: a second press would add the new line, or every operation of
    // the group, a second time.
    if (!self || !self->m_loaded || self->m_saving)
        co_return;
    self->setSaving(true);
    LineItemWrite w{self->m_documentId,
                    self->m_kind,
                    self->m_itemId,
                    self->m_fields->texts(),
                    self->m_partId,
                    self->m_periodComment,
                    QString(),
                    {},
                    self->isNewOperationGroup()};
    if (self->m_groupForm) {
        w.reason = self->m_groupForm->reason();
        w.operations = self->m_groupForm->entries();
    }
    WorkOrderRepository *lines = &self->m_documents.workOrderRepositoryProvider.read();
    ErrorReporting *reporting = &self->m_core.errorReportingProvider.read();
    Navigator *navigator = &self->m_navigator;
    const QString route = self->listRoute();

    std::optional<QString> messageKey;
    try {
        auto writing = writeLineItem(lines, std::move(w));
        co_await std::move(writing);
    } catch (const RecordDeletedError &) {
        // Nothing was written: the line stays deleted and the texts stay on screen.
        messageKey = QStringLiteral("record_deleted");
    } catch (...) {
        messageKey =
            reporting->reportSaveError(errorText(std::current_exception()), std::nullopt, QStringLiteral("save"),
                                       QStringLiteral("saveError"), QStringLiteral("WorkOrderItemEditScreen"));
    }
    if (!self)
        co_return;
    if (messageKey) {
        self->setSaving(false);
        TransientMessageBar::showMessage(self, AppLocalizations::text(*messageKey));
        co_return;
    }
    navigator->go(route);
}

} // namespace kelmor
