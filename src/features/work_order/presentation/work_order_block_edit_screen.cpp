/*
 * Builds the edit screen for one block of a work order: main information with customer and owner,
 * machine, client information or note. buildBody() lays out the block's text fields and directory
 * pickers; the screen reads the picker rows itself, once per kind, and hands them to the pickers
 * when they arrive. A choice in a picker starts a detached coroutine that updates the selection,
 * redraws and saves. These coroutines and the callbacks hold the screen through QPointer, because
 * it may be closed while they wait.
 */
#include "features/work_order/presentation/work_order_block_edit_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/domain/block_edit_fields.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/document_edit_screen.h"
#include "features/documents/presentation/party_sections.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/work_order/presentation/work_order_inputs.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kWorkOrderFieldGap = 12;

// An id counts as present only if something is left after trimming: nullopt, an empty text and "
// " all give false. The id itself is not changed, so callers go on with it untrimmed.
bool hasId(const std::optional<QString> &id)
{
    return id && !id->trimmed().isEmpty();
}

// Separates one party from the fields above it and puts its title below the line. key is the
// localisation key of the title, name the object name by which the label can be found.
void addPartyHeader(QVBoxLayout *layout, const QString &key, const QString &name)
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The frame is taller than the line it draws at mid-height, which leaves space above and below
    // it.
    line->setFixedHeight(17);
    layout->addWidget(line);
    auto *title = new QLabel(AppLocalizations::text(key));
    title->setObjectName(name);
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::TitleMedium);
    layout->addWidget(title);
    layout->addSpacing(8);
}

// A free coroutine rather than a member, so it does not rely on the screen existing after the
// read. The directory repository is held by plain pointer and has to outlive the read.
QCoro::Task<> readWorkOrderPickerRows(QPointer<WorkOrderBlockEditScreen> screen, DirectoryRepository *directories,
                                      bool equipment, DirectoryScope scope)
{
    QList<DirectoryRowTitle> rows;
    try {
        auto read = directories->listTitles(equipment ? QStringLiteral("equipment") : QStringLiteral("clients"),
                                            std::move(scope));
        rows = co_await std::move(read);
    } catch (...) {
        // Rows that cannot be read show no entries.
        qWarning().noquote() << "Picker rows not read:" << errorText(std::current_exception());
    }
    // Runs after a failed read too, with an empty list, so the pickers stop waiting. The screen
    // may have been closed during the read, hence the check.
    if (screen)
        screen->showPickerRows(equipment, std::move(rows));
}

} // namespace

WorkOrderBlockEditScreen::WorkOrderBlockEditScreen(QString documentId, DocumentBlock block, bool fromPreview,
                                                   CoreProviders &core, DirectoryProviders &directories,
                                                   DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : DocumentBlockEditScreen(std::move(documentId), block, fromPreview, core, directories, documents, navigator,
                              parent)
{
    setObjectName(QStringLiteral("WorkOrderBlockEditScreen"));
    // Autosaves are silent here; only a failed one says so.
    indicator()->hide();
    // Called when the base class is already built: a virtual call made from the base constructor
    // would not reach the overrides of this class.
    retranslate();
}

QString WorkOrderBlockEditScreen::titleWithoutDocument() const
{
    // A work order's label until the document tells its type.
    return DocumentBlockLabels::label(block(), appTranslate(), DocumentType::WorkOrder);
}

// The meaning of selection().recordId depends on the block: the customer on the main information,
// the equipment on the machine block. The owner has its own ownerId, since both parties are edited
// on the same screen.
void WorkOrderBlockEditScreen::buildBody(QVBoxLayout *layout)
{
    // The callbacks below capture this pointer instead of the raw this, and the coroutines they
    // start check it again.
    QPointer<WorkOrderBlockEditScreen> guarded(this);
    switch (block()) {
    case DocumentBlock::WorkOrderMainInfo: {
        addFields(layout);
        addPartyHeader(layout, QStringLiteral("work_order_customer"), QStringLiteral("customerHeader"));
        m_customerPicker = addPicker(layout, DocumentBlock::WorkOrderCustomer, selection().recordId, std::nullopt,
                                     [guarded](const QString &id) { runDetached(chooseCustomer(guarded, id)); });
        layout->addWidget(new PartySection(PartySection::Kind::ClientResponsible, *this,
                                           PartySection::FieldOptions{true, true}));
        addPartyHeader(layout, QStringLiteral("machine_owner"), QStringLiteral("ownerHeader"));
        m_ownerPicker = addPicker(layout, DocumentBlock::WorkOrderOwner, selection().ownerId, std::nullopt,
                                  [guarded](const QString &id) { runDetached(chooseOwner(guarded, id)); });
        m_copyFromCustomer = new QPushButton(AppLocalizations::text(QStringLiteral("copy_from_customer")));
        m_copyFromCustomer->setObjectName(QStringLiteral("copyFromCustomer"));
        m_copyFromCustomer->setIcon(DocumentIcons::contentCopy().icon(18, shownTheme(this).scheme.primary));
        // Reads the customer at the moment of the click, so a customer picked after the button was
        // built is the one copied. With no customer chosen, chooseOwner() clears the owner.
        connect(m_copyFromCustomer, &QPushButton::clicked, this, [guarded] {
            if (guarded)
                runDetached(chooseOwner(guarded, guarded->selection().recordId));
        });
        layout->addWidget(m_copyFromCustomer, 0, Qt::AlignLeft);
        layout->addSpacing(kWorkOrderFieldGap);
        break;
    }
    case DocumentBlock::WorkOrderMachine:
        // The picker stands above the fields because choosing a machine fills them in.
        // machineClientId() is worked out when the picker is built and passed to it as its client.
        m_equipmentPicker = addPicker(layout, DocumentBlock::WorkOrderMachine, selection().recordId,
                                      machineClientId(), [guarded](const QString &id) {
                                          runDetached(chooseEquipment(guarded, id));
                                      });
        addFields(layout);
        break;
    case DocumentBlock::WorkOrderClientInfo:
    case DocumentBlock::WorkOrderNote:
        addFields(layout);
        break;
    default:
        break;
    }
}

// Adds one input per field spec of the block, in spec order, and ties each to its column in
// fields(), from where the values are saved. The document must be loaded, because its type selects
// the specs.
void WorkOrderBlockEditScreen::addFields(QVBoxLayout *layout)
{
    const DocumentType type = document()->documentType;
    // The responsible person's columns are filtered out first, so the loop below sees only the
    // fields really shown; on the main information buildBody() adds a PartySection for that
    // person.
    QList<BlockFieldSpec> specs;
    for (const BlockFieldSpec &spec : blockFieldSpecs(block(), type))
        if (!responsiblePersonColumns().contains(spec.column))
            specs.append(spec);
    // On the main information every field moves on, also the last: the parties follow.
    const bool mainInfo = block() == DocumentBlock::WorkOrderMainInfo;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const BlockFieldSpec &spec = specs.at(i);
        const QString label = AppLocalizations::text(spec.labelKey);
        switch (spec.input) {
        // Both date variants use the same widget and differ only in the flag. Like the yes/no
        // field it receives fields() in its constructor, so no bind() call follows here.
        case BlockFieldInput::Date:
        case BlockFieldInput::DateWide:
            layout->addWidget(new WorkOrderDateField(label, spec.column, spec.input == BlockFieldInput::DateWide,
                                                     fields(), this));
            break;
        case BlockFieldInput::YesNo:
            layout->addWidget(new YesNoField(label, spec.column, fields(), this));
            break;
        case BlockFieldInput::Text:
        case BlockFieldInput::Phone: {
            // Three fields on the note block would get Next, Next, Done. Date and yes/no fields
            // count too, so a text field with one of them after it still gets Next.
            const TextInputAction action =
                mainInfo || i + 1 < specs.size() ? TextInputAction::Next : TextInputAction::Done;
            auto *field = new LabeledTextField(
                label, spec.lines,
                KelmorTextInputConfig::forProfile(kelmorProfileForField(spec.column, spec.lines), action,
                                                  spec.lines > 1));
            field->setObjectName(QStringLiteral("field_") + spec.column);
            // At least its lines, and as many more as its text takes: the page scrolls.
            field->setMaximumLines(0);
            fields().bind(field, spec.column);
            layout->addWidget(field);
            break;
        }
        }
        layout->addSpacing(kWorkOrderFieldGap);
    }
}

// Creates a picker whose rows come from this screen. The equipment picker uses the equipment rows;
// the customer and owner pickers share the client rows.
DirectoryRecordPicker *WorkOrderBlockEditScreen::addPicker(QVBoxLayout *layout, DocumentBlock pickerBlock,
                                                           const std::optional<QString> &selectedId,
                                                           const std::optional<QString> &clientId,
                                                           std::function<void(const QString &)> onChosen)
{
    const bool equipment = pickerBlock == DocumentBlock::WorkOrderMachine;
    // Has to come before the options are filled: rows is a reference to the screen's state, so
    // whatever has been read by then goes straight into the new picker, and later rows come
    // through showPickerRows().
    requestRows(equipment);
    const PickerRows &rows = equipment ? m_equipment : m_clients;
    QPointer<WorkOrderBlockEditScreen> guarded(this);
    DirectoryRecordPicker::Options options;
    options.block = pickerBlock;
    options.documentId = documentId();
    options.fromPreview = fromPreview();
    options.clientId = clientId;
    options.selectedId = selectedId;
    options.shownRows = rows.rows;
    // The screen does the reading, so two pickers on the same list do not each start a read of
    // their own.
    options.ownRead = false;
    options.rowsRead = rows.read;
    options.onChosen = std::move(onChosen);
    // The form opens once what was typed is stored.
    options.onNavigate = [guarded](const QString &route) {
        if (guarded)
            guarded->saveAndGo(route);
    };
    auto *picker = new DirectoryRecordPicker(std::move(options), directories());
    picker->setObjectName(QStringLiteral("picker_") + documentBlockStorage(pickerBlock));
    layout->addWidget(picker);
    return picker;
}

// Starts the read of a kind at most once while the flag is set. The flag is raised before the read
// starts, so the owner picker, built right after the customer picker, does not ask again, nor does
// a body built anew.
void WorkOrderBlockEditScreen::requestRows(bool equipment)
{
    PickerRows &rows = equipment ? m_equipment : m_clients;
    if (rows.requested)
        return;
    rows.requested = true;
    runDetached(readWorkOrderPickerRows(this, &directories(), equipment, pickerScope()));
}

// Stores the rows as well as passing them on, so that pickers built later start with them.
void WorkOrderBlockEditScreen::showPickerRows(bool equipment, QList<DirectoryRowTitle> rows)
{
    PickerRows &target = equipment ? m_equipment : m_clients;
    target.rows = std::move(rows);
    target.read = true;
    // The pickers take the rows in place: the body, its focus and the caret stay.
    const QList<QPointer<DirectoryRecordPicker>> pickers =
        equipment ? QList<QPointer<DirectoryRecordPicker>>{m_equipmentPicker}
                  : QList<QPointer<DirectoryRecordPicker>>{m_customerPicker, m_ownerPicker};
    for (const QPointer<DirectoryRecordPicker> &picker : pickers)
        if (picker)
            picker->showRows(target.rows, true);
}

// Finds whose machines to offer: the owner if one is set, otherwise the customer, otherwise the
// document's general client. With a blank owner and customer "c1" the result is "c1". The general
// client is used only when the customer id is absent; a blank customer id gives nullopt.
std::optional<QString> WorkOrderBlockEditScreen::machineClientId() const
{
    const DocumentRecord &record = *document();
    if (hasId(record.workOrderOwnerId))
        return record.workOrderOwnerId;
    const std::optional<QString> customer = record.workOrderCustomerId ? record.workOrderCustomerId : record.clientId;
    return hasId(customer) ? customer : std::nullopt;
}

// Changing the customer leaves the owner as it is; copying is left to the button. One check of the
// screen is enough, because nothing suspends before the save and the screen is not used after it.
QCoro::Task<> WorkOrderBlockEditScreen::chooseCustomer(QPointer<WorkOrderBlockEditScreen> screen, QString id)
{
    if (!screen)
        co_return;
    // The choice is not compared with the shown one: choosing it again also clears the
    // responsible person.
    screen->selection().recordId = id;
    screen->clearResponsiblePerson();
    screen->reloadResponsibles(id);
    screen->redraw();
    // Selection and responsible person are already updated here, so the save covers the new
    // customer and the cleared person together.
    auto save = saveNow(screen.data());
    co_await std::move(save);
}

// Also serves the copy button, which is why the id is optional. A blank id is stored as nullopt,
// so an owner is either a usable id or absent.
QCoro::Task<> WorkOrderBlockEditScreen::chooseOwner(QPointer<WorkOrderBlockEditScreen> screen,
                                                    std::optional<QString> id)
{
    if (!screen)
        co_return;
    screen->selection().ownerId = hasId(id) ? id : std::nullopt;
    screen->redraw();
    auto save = saveNow(screen.data());
    co_await std::move(save);
}

// The picker delivers only an id, while the machine's fields need the whole row, so the row is
// read first. If the read fails or finds nothing, selection and fields stay as they were.
QCoro::Task<> WorkOrderBlockEditScreen::chooseEquipment(QPointer<WorkOrderBlockEditScreen> screen, QString id)
{
    if (!screen)
        co_return;
    std::optional<DirectoryEntity> row;
    try {
        auto read = screen->directories().byId(QStringLiteral("equipment"), id, screen->pickerScope());
        row = co_await std::move(read);
    } catch (...) {
        qWarning().noquote() << "Equipment row not read:" << errorText(std::current_exception());
    }
    // Checked a second time because the screen may have been closed while the row was being read.
    if (!screen || !row)
        co_return;
    auto select = selectEquipment(screen, std::move(*row));
    co_await std::move(select);
}

// Copies the machine's data from the directory row into the block's fields, replacing what was
// typed there. The row is taken by value so that it lives in the coroutine's frame.
QCoro::Task<> WorkOrderBlockEditScreen::selectEquipment(QPointer<WorkOrderBlockEditScreen> screen, DirectoryEntity row)
{
    if (!screen)
        co_return;
    screen->selection().recordId = row.id;
    const ColumnMap machine = workOrderMachineFieldsFromEquipment(row);
    // A column without a value clears its field, so nothing of a previously chosen machine stays
    // in it. Fields whose columns are not in the map keep their text.
    for (const auto &[column, value] : machine.entries())
        screen->fields().setText(column, value.isValid() ? value.toString() : QString());
    screen->redraw();
    auto save = saveNow(screen.data());
    co_await std::move(save);
}

} // namespace kelmor
