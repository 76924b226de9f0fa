/*
 * Builds the widgets for the people named in a document and carries out what their buttons and
 * drop-downs ask for. The constructor lays out the fields, the directory choice and the action
 * buttons once, from the editor's document, selection and field texts; the state itself stays in
 * the editor, which the section only references. Clicks start static coroutines that hold the
 * editor through a QPointer, so a running action needs nothing of the section that started it. An
 * action that changes the link to a directory row sets the selection and texts first, then calls
 * redraw, then saveNow. After an await the pointer is tested again, because the editor may have
 * been closed meanwhile.
 */
#include "features/documents/presentation/party_sections.h"

#include "core/contacts/contact_pick.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_combo_box.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/domain/block_edit_fields.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Vertical gap in pixels, used after each party field and between the groups of the section.
constexpr int kPartyGap = 12;

// The directory columns a party's five texts come from and go to, in the order of the
// document's columns (name, position, phone, e-mail, comment).
const QStringList &directoryColumns()
{
    // Index is the only tie to the document's columns: partyRow and applyRow pair entry i here
    // with entry i of a document column list. Reordering one list alone would swap texts between
    // fields, and a document list longer than five would run past the end of this one.
    static const QStringList columns{QStringLiteral("full_name"), QStringLiteral("position"), QStringLiteral("phone"),
                                     QStringLiteral("email"), QStringLiteral("comment")};
    return columns;
}

// Chooses the label by the ending of the document column, so one function serves the responsible,
// the employee and the external employee. For example "responsible_person_name" and
// "employee_name" both give "fullName". A column with none of the four endings is labelled as the
// comment.
QString fieldLabelKey(const QString &column)
{
    if (column.endsWith(QStringLiteral("_name")))
        return QStringLiteral("fullName");
    if (column.endsWith(QStringLiteral("_position")))
        return QStringLiteral("position");
    if (column.endsWith(QStringLiteral("_phone")))
        return QStringLiteral("phone");
    if (column.endsWith(QStringLiteral("_email")))
        return QStringLiteral("email");
    return QStringLiteral("comment");
}

// Treats a missing id, an empty one and one of spaces alike. Callers dereference an optional only
// after this has returned false, which also proves that it holds a value.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

void showMessage(DocumentBlockEditScreen *screen, const QString &key)
{
    TransientMessageBar::showMessage(screen, AppLocalizations::text(key));
}

// The end of a section action: its error journalled and shown, or `doneKey` once saved.
void showOutcome(DocumentBlockEditScreen *screen, const std::optional<QString> &error, bool saved,
                 const QString &action, const QString &doneKey)
{
    // An error wins over `saved`. With neither an error nor a completed save nothing is shown, so
    // success is not announced when saveNow returned false.
    if (error) {
        showMessage(screen,
                    screen->errorReporting().reportSaveError(*error, std::nullopt, action, QStringLiteral("saveError"),
                                                             QStringLiteral("document_block_edit")));
    } else if (saved) {
        showMessage(screen, doneKey);
    }
}

// The directory row the party's texts make: the parent column, then the five texts
// trimmed.
ColumnMap partyRow(const DocumentBlockEditScreen &screen, const QString &parentColumn, const QString &parentId,
                   const QStringList &documentColumns)
{
    // The texts are read from the editor's field set at this moment, so a caller that builds the
    // row before an await writes what stood there at the click. A field left blank is set as an
    // empty string rather than left out of the row. For i = 0 the first document column, trimmed,
    // goes to "full_name".
    ColumnMap row{{parentColumn, parentId}};
    for (qsizetype i = 0; i < documentColumns.size(); ++i)
        row.set(directoryColumns().at(i), screen.fields().text(documentColumns.at(i)).trimmed());
    return row;
}

QFrame *divider(int height)
{
    // An HLine frame draws its line at mid height, so the fixed height doubles as spacing: 17
    // leaves about 8 pixels above and below the line. The frame has no parent until the layout it
    // is added to gives it one.
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(height);
    return line;
}

// Elided, not cut, when the column is narrower than its label.
QPushButton *partyActionButton(const QString &key, const AppIcon &icon, const QColor &color, const QString &name)
{
    auto *button = new ElidedButton(AppLocalizations::text(key));
    button->setObjectName(name);
    button->setIcon(icon.icon(18, color));
    return button;
}

// Writes the responsible row of the texts, links the document to it and saves; the
// messages say how it went.
QCoro::Task<> writeResponsible(QPointer<DocumentBlockEditScreen> screen, std::optional<QString> id,
                               QString doneKey)
{
    // The screen is dereferenced without a check because the callers test it just before, and a
    // QCoro task runs at once up to its first suspension. Client id and row are taken before the
    // await, so a client changed during the write affects neither the row nor the list reloaded
    // afterwards.
    const QString clientId = screen->responsibleClientId().value_or(QString()).trimmed();
    const ColumnMap row = partyRow(*screen, QStringLiteral("client_id"), clientId, responsiblePersonColumns());
    DirectoryRepository *directories = &screen->directories();
    bool saved = false;
    std::optional<QString> error;
    try {
        // `id` decides between the two uses: addResponsible passes nullopt for a new row,
        // updateResponsible the id of the linked one.
        auto write = directories->save(QStringLiteral("responsibles"), row, id, screen->pickerScope());
        const QString rowId = co_await std::move(write);
        if (!screen)
            co_return;
        // Linking comes only after the directory write has succeeded and returned the id. The
        // selection must be set before redraw, since the constructor reads it to choose the
        // current entry and to decide on the update and delete buttons, and before saveNow, so
        // that the document is saved with the link.
        screen->selection().responsibleId = rowId;
        screen->reloadResponsibles(clientId);
        screen->redraw();
        auto save = DocumentBlockEditScreen::saveNow(screen);
        saved = co_await std::move(save);
    } catch (...) {
        // Failures of the directory write and of the document save both end here. The text is kept
        // instead of reported at once, so that both outcomes pass the same check of the screen and
        // the one showOutcome below. If only the document save failed, the directory row and the
        // new link in the selection remain.
        error = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    showOutcome(screen, error, saved, QStringLiteral("save_responsible"), doneKey);
}

} // namespace

PartySection::PartySection(Kind kind, DocumentBlockEditScreen &screen, QWidget *parent)
    : PartySection(kind, screen, FieldOptions{}, parent)
{
}

// Fixes the section's make-up for its lifetime: which buttons, choice and external fields exist
// follows from the selection and document as they are now. The screen must already have its
// document, as it is dereferenced here, and it must outlive the section, which keeps a reference
// to it.
PartySection::PartySection(Kind kind, DocumentBlockEditScreen &screen, FieldOptions fieldOptions, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_screen(screen), m_fieldOptions(fieldOptions)
{
    setObjectName(kind == Kind::Employee ? QStringLiteral("EmployeeSection") : QStringLiteral("ResponsibleSection"));
    const ColorScheme &scheme = shownTheme(&screen).scheme;
    const DocumentRecord &document = *screen.document();
    // The click handlers capture this guarded pointer by value and not `this`, so the coroutines
    // they start can detect a closed editor.
    QPointer<DocumentBlockEditScreen> guarded(&screen);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Only the variant under the client picker brings its own divider and title; from here on both
    // responsible variants are built alike.
    if (kind == Kind::ClientResponsible) {
        layout->addWidget(divider(17));
        auto *title = new QLabel(AppLocalizations::text(QStringLiteral("blockResponsible")), this);
        setTextStyle(title, TextStyle::TitleMedium);
        layout->addWidget(title);
        layout->addSpacing(8);
    }

    // Both responsible kinds are finished inside this branch and return from it, so the code after
    // it serves the employee only.
    if (kind != Kind::Employee) {
        addResponsibleChoice(layout, !isBlank(screen.responsibleClientId()));
        layout->addSpacing(kPartyGap);
        for (const QString &column : responsiblePersonColumns())
            addPartyField(layout, column);

        auto *buttons = new QWidget(this);
        auto *row = new WrapLayout(buttons, 8);
        m_add = partyActionButton(QStringLiteral("add_to_responsibles"), DocumentIcons::personAdd(), scheme.primary,
                             QStringLiteral("addResponsible"));
        row->addWidget(m_add);
        connect(m_add, &QPushButton::clicked, this, [guarded] { runDetached(addResponsible(guarded)); });
        // Updating and deleting need a linked directory row, so without one these buttons are not
        // made and their accessors return null. Linking or unlinking a row therefore shows only in
        // a section built afterwards.
        if (!isBlank(screen.selection().responsibleId)) {
            m_update = partyActionButton(QStringLiteral("update_responsible"), DocumentIcons::save(), scheme.primary,
                                    QStringLiteral("updateResponsible"));
            m_delete = partyActionButton(QStringLiteral("delete_responsible"), DocumentIcons::deleteOutline(),
                                    scheme.primary, QStringLiteral("deleteResponsible"));
            row->addWidget(m_update);
            row->addWidget(m_delete);
            connect(m_update, &QPushButton::clicked, this, [guarded] { runDetached(updateResponsible(guarded)); });
            // Deleting asks first and is a plain function taking a raw pointer, so the guard is
            // tested here; the coroutine actions test it themselves.
            connect(m_delete, &QPushButton::clicked, this, [guarded] {
                if (guarded)
                    deleteResponsible(guarded);
            });
        }
        layout->addWidget(buttons);
        layout->addSpacing(kPartyGap);
        return;
    }

    // Employees belong to the executing company. Without a company the drop-down is left out, so
    // directoryCombo() returns null, and the add button is disabled; the text fields stay usable,
    // since their texts live in the document.
    const bool hasCompany = !isBlank(document.companyId);
    if (hasCompany)
        addDirectoryChoice(layout, false);
    layout->addSpacing(kPartyGap);
    for (const QString &column : employeeColumns())
        addPartyField(layout, column);
    m_add = partyActionButton(QStringLiteral("add_employee_to_directory"), DocumentIcons::groupAdd(), scheme.primary,
                         QStringLiteral("addEmployee"));
    m_add->setEnabled(hasCompany);
    connect(m_add, &QPushButton::clicked, this, [guarded] { runDetached(addEmployee(guarded)); });
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    layout->addWidget(divider(32));

    // The flag is kept in the editor's selection and not in the section, so it is still there when
    // a new section is built. Either the fields with their remove button or the single add button
    // exists, and the accessor of the other button returns null.
    if (screen.selection().externalEmployeeShown) {
        auto *header = new QHBoxLayout;
        auto *title = new QLabel(AppLocalizations::text(QStringLiteral("external_employee")), this);
        title->setWordWrap(true);
        setTextStyle(title, TextStyle::TitleSmall);
        m_removeExternal = new QToolButton(this);
        m_removeExternal->setObjectName(QStringLiteral("removeExternalEmployee"));
        m_removeExternal->setToolTip(AppLocalizations::text(QStringLiteral("remove_external_employee")));
        // The button shows only an icon, so its tooltip text also serves as the name that
        // assistive technology reads.
        m_removeExternal->setAccessibleName(m_removeExternal->toolTip());
        m_removeExternal->setIcon(DocumentIcons::close().icon(20, scheme.onSurfaceVariant));
        m_removeExternal->setFocusPolicy(Qt::StrongFocus);
        setButtonKind(m_removeExternal, ButtonKind::Icon);
        activateOnReturn(m_removeExternal);
        connect(m_removeExternal, &QToolButton::clicked, this,
                [guarded] { runDetached(removeExternalEmployee(guarded)); });
        header->addWidget(title, 1);
        header->addWidget(m_removeExternal);
        layout->addLayout(header);
        layout->addSpacing(8);
        for (const QString &column : externalEmployeeColumns())
            addPartyField(layout, column);
    } else {
        m_addExternal = partyActionButton(QStringLiteral("add_external_employee"), DocumentIcons::plus(), scheme.primary,
                                     QStringLiteral("addExternalEmployee"));
        connect(m_addExternal, &QPushButton::clicked, this, [guarded] {
            // Shown empty; the texts reach the document with the next save.
            if (!guarded)
                return;
            guarded->selection().externalEmployeeShown = true;
            guarded->redraw();
        });
        layout->addWidget(m_addExternal, 0, Qt::AlignLeft);
    }
    layout->addSpacing(kPartyGap);
}

LabeledTextField *PartySection::field(const QString &column) const
{
    // Matches the "blockColumn" property of the inner input, not the object name, and returns null
    // for a column that this section does not show, such as an external employee's while that part
    // is hidden.
    for (LabeledTextField *field : m_fields)
        if (field->input()->property("blockColumn").toString() == column)
            return field;
    return nullptr;
}

void PartySection::addResponsibleChoice(QVBoxLayout *layout, bool hasClient)
{
    // The choice and the hint that stands for it without a client are pages of one stack,
    // which is as high as its highest page: choosing a client (or the list's arrival)
    // moves nothing below it, so the next click lands where the user aimed.
    auto *stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("responsibleChoice"));
    auto *choice = new QWidget(stack);
    auto *choiceLayout = new QVBoxLayout(choice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->setSpacing(0);
    // Without a client the choice is still built, though not live, because its height is what
    // keeps the stack from changing size later.
    addDirectoryChoice(choiceLayout, true, hasClient);
    choiceLayout->addStretch();
    stack->addWidget(choice);
    if (!hasClient) {
        auto *page = new QWidget(stack);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *hint = new QLabel(AppLocalizations::text(QStringLiteral("select_client_for_responsibles")), page);
        hint->setObjectName(QStringLiteral("selectClientHint"));
        hint->setWordWrap(true);
        setTextStyle(hint, TextStyle::BodyMediumMuted);
        pageLayout->addWidget(hint);
        pageLayout->addStretch();
        stack->addWidget(page);
        // The first page added to a QStackedWidget becomes the current one, so the choice shows by
        // default and the hint page has to be brought forward explicitly.
        stack->setCurrentWidget(page);
    }
    layout->addWidget(stack);
}

// Fills the drop-down from the list the editor holds and marks the linked row. When not live it
// leaves m_combo null, so directoryCombo() does not hand out the disabled copy.
void PartySection::addDirectoryChoice(QVBoxLayout *layout, bool responsible, bool live)
{
    const BlockDirectoryList &list = responsible ? m_screen.responsibles() : m_screen.employees();
    const std::optional<QString> linked =
        responsible ? m_screen.selection().responsibleId : m_screen.selection().employeeId;
    auto *label = new ElidedLabel(AppLocalizations::text(responsible ? QStringLiteral("select_responsible")
                                                                     : QStringLiteral("select_employee_from_company")),
                                  this);
    label->setProperty("fieldLabel", true);
    auto *combo = new ElidedComboBox(this);
    combo->setAccessibleName(label->text());
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    label->setBuddy(combo);
    layout->addWidget(label);
    layout->addSpacing(4);
    layout->addWidget(combo);
    // An empty list counts as empty only once the directory has answered. With `answered` still
    // false and no rows yet, the hint stays away and does not claim that there is nobody to
    // choose.
    const bool empty = live && list.answered && list.rows.isEmpty();
    // A responsible's hint keeps its room while it is not shown (see addResponsibleChoice).
    if (empty || responsible) {
        auto *hint = new QLabel(AppLocalizations::text(responsible ? QStringLiteral("no_responsibles")
                                                                   : QStringLiteral("no_active_company_employees")),
                                this);
        hint->setWordWrap(true);
        setTextStyle(hint, TextStyle::BodySmall);
        layout->addSpacing(8);
        layout->addWidget(hint);
        if (empty) {
            hint->setObjectName(QStringLiteral("emptyDirectoryHint"));
        } else {
            // A hidden widget normally gives up its place in the layout. Retaining the size keeps
            // the section equally high whether or not the responsible list turns out to be empty.
            QSizePolicy policy = hint->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            hint->setSizePolicy(policy);
            hint->hide();
        }
    }
    if (!live) {
        // Only holds the room of the choice a client brings.
        combo->setEnabled(false);
        return;
    }
    m_combo = combo;
    m_combo->setObjectName(responsible ? QStringLiteral("responsibleCombo") : QStringLiteral("employeeCombo"));
    // Stays -1 when nothing is linked or the linked id is not among the rows. It has to be set
    // explicitly below, since a QComboBox selects its first item by itself when filled, which
    // would show a person the document is not linked to.
    int current = -1;
    for (const DirectoryEntity &row : list.rows) {
        m_combo->addItem(row.title, row.id);
        if (linked && row.id == *linked)
            current = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(current);
    QPointer<DocumentBlockEditScreen> guarded(&m_screen);
    // The handler keeps the rows the drop-down was filled from, so an index still means the same
    // person if the editor's list is reloaded in the meantime.
    const QList<DirectoryEntity> rows = list.rows;
    // `activated` comes only from the user's choice, so filling the box and setting the index
    // above do not trigger a save. It also comes when the current entry is chosen again, which
    // copies the directory's texts over edited ones.
    connect(m_combo, &QComboBox::activated, this, [guarded, rows, responsible](int index) {
        if (index >= 0 && index < rows.size())
            runDetached(applyRow(guarded, responsible, rows.at(index)));
    });
}

// Derives label, height, keyboard and extras from the column's ending, then binds the field to
// that column of the editor's field set, through which the actions read and write its text.
void PartySection::addPartyField(QVBoxLayout *layout, const QString &column)
{
    const bool phone = column.endsWith(QStringLiteral("_phone"));
    const bool comment = column.endsWith(QStringLiteral("_comment"));
    const int lines = comment ? 3 : 1;
    const KelmorTextInputProfile profile =
        phone ? KelmorTextInputProfile::Phone : kelmorProfileForField(column, lines);
    // No action means that the profile keeps its own. With the default options a "_phone" or
    // "_comment" column gets none and a "_name" column gets Next; with everyFieldMovesOn all of
    // them get Next.
    const std::optional<TextInputAction> action = (phone || comment) && !m_fieldOptions.everyFieldMovesOn
                                                      ? std::nullopt
                                                      : std::optional<TextInputAction>(TextInputAction::Next);
    auto *field = new LabeledTextField(AppLocalizations::text(fieldLabelKey(column)), lines,
                                       KelmorTextInputConfig::forProfile(profile, action, lines > 1), this);
    field->setObjectName(QStringLiteral("field_") + column);
    // A maximum of 0 replaces the three-line limit, so that the comment can grow with its text.
    if (comment && m_fieldOptions.commentGrows)
        field->setMaximumLines(0);
    m_screen.fields().bind(field, column);
    if (phone) {
        auto *contacts = new QToolButton(field);
        contacts->setObjectName(QStringLiteral("pickContact_") + column);
        contacts->setToolTip(AppLocalizations::text(QStringLiteral("pick_from_contacts")));
        contacts->setAccessibleName(contacts->toolTip());
        contacts->setIcon(AppIcons::contacts().icon(20, shownTheme(&m_screen).scheme.primary));
        contacts->setFocusPolicy(Qt::StrongFocus);
        setButtonKind(contacts, ButtonKind::Icon);
        activateOnReturn(contacts);
        QPointer<DocumentBlockEditScreen> guarded(&m_screen);
        // The column is captured with the screen, so the number chosen goes into the field whose
        // button was pressed.
        connect(contacts, &QToolButton::clicked, this, [guarded, column] { runDetached(pickPhoneInto(guarded, column)); });
        field->setTrailingWidget(contacts);
    }
    m_fields.append(field);
    layout->addWidget(field);
    layout->addSpacing(kPartyGap);
}

// Links the document to the chosen row and overwrites the party's five texts with that row's
// values. It catches nothing, so an error from the save goes on to whoever runs the task.
QCoro::Task<> PartySection::applyRow(QPointer<DocumentBlockEditScreen> screen, bool responsible, DirectoryEntity row)
{
    if (!screen)
        co_return;
    if (responsible)
        screen->selection().responsibleId = row.id;
    else
        screen->selection().employeeId = row.id;
    const QStringList &columns = responsible ? responsiblePersonColumns() : employeeColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // A column the row has no value for clears the field; otherwise the text of the person
        // chosen before would remain beside the new name.
        const QVariant value = row.values.value(directoryColumns().at(i));
        screen->fields().setText(columns.at(i), value.isValid() ? value.toString() : QString());
    }
    screen->redraw();
    auto save = DocumentBlockEditScreen::saveNow(screen);
    co_await std::move(save);
}

QCoro::Task<> PartySection::addResponsible(QPointer<DocumentBlockEditScreen> screen)
{
    if (!screen || !screen->document())
        co_return;
    // The client is checked before the name, so with both missing the user is told about the
    // client first. The directory row needs the client id as its parent.
    if (isBlank(screen->responsibleClientId())) {
        showMessage(screen, QStringLiteral("select_client_for_responsibles"));
        co_return;
    }
    if (screen->fields().text(QStringLiteral("responsible_person_name")).trimmed().isEmpty()) {
        showMessage(screen, QStringLiteral("fill_name_first"));
        co_return;
    }
    // Every press makes a new row, also from texts copied from an existing one.
    auto write = writeResponsible(screen, std::nullopt, QStringLiteral("responsible_added"));
    co_await std::move(write);
}

QCoro::Task<> PartySection::updateResponsible(QPointer<DocumentBlockEditScreen> screen)
{
    if (!screen || !screen->document())
        co_return;
    // The id is copied, so the row that gets rewritten is the one linked at the click. Missing ids
    // return without a message, because the button exists only in a section built with a linked
    // row.
    const std::optional<QString> id = screen->selection().responsibleId;
    if (isBlank(id) || isBlank(screen->responsibleClientId()))
        co_return;
    if (screen->fields().text(QStringLiteral("responsible_person_name")).trimmed().isEmpty()) {
        showMessage(screen, QStringLiteral("fill_name_first"));
        co_return;
    }
    auto write = writeResponsible(screen, id, QStringLiteral("responsible_updated"));
    co_await std::move(write);
}

// Only asks the question; the deletion runs in deleteResponsibleConfirmed after a Yes. `screen`
// must not be null.
void PartySection::deleteResponsible(DocumentBlockEditScreen *screen)
{
    const std::optional<QString> id = screen->selection().responsibleId;
    if (!screen->document() || isBlank(id) || isBlank(screen->responsibleClientId()))
        return;
    // The answer arrives later, so the screen is guarded and the id is copied into the handler.
    // What gets deleted is the row that was linked when the question was asked, even if the
    // selection has changed by then.
    QPointer<DocumentBlockEditScreen> guarded(screen);
    askConfirmation(screen,
                    {AppLocalizations::text(QStringLiteral("delete_responsible")),
                     AppLocalizations::text(QStringLiteral("delete_responsible_confirm")),
                     AppLocalizations::text(QStringLiteral("cancel")), AppLocalizations::text(QStringLiteral("delete"))},
                    [guarded, id = *id](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes)
                            runDetached(deleteResponsibleConfirmed(guarded, id));
                    });
}

QCoro::Task<> PartySection::deleteResponsibleConfirmed(QPointer<DocumentBlockEditScreen> screen, QString id)
{
    if (!screen)
        co_return;
    const QString clientId = screen->responsibleClientId().value_or(QString()).trimmed();
    DirectoryRepository *directories = &screen->directories();
    bool saved = false;
    std::optional<QString> error;
    try {
        // The directory row goes first. If that throws, the code below is skipped, and the
        // document keeps both its link and its texts.
        auto remove = directories->deleteRow(QStringLiteral("responsibles"), id);
        co_await std::move(remove);
        if (!screen)
            co_return;
        // Link and texts are cleared together before redraw and saveNow, so that the saved
        // document neither points to the deleted row nor still shows that person.
        screen->selection().responsibleId.reset();
        for (const QString &column : responsiblePersonColumns())
            screen->fields().setText(column, QString());
        screen->reloadResponsibles(clientId);
        screen->redraw();
        auto save = DocumentBlockEditScreen::saveNow(screen);
        saved = co_await std::move(save);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    showOutcome(screen, error, saved, QStringLiteral("delete_responsible"), QStringLiteral("responsible_deleted"));
}

QCoro::Task<> PartySection::addEmployee(QPointer<DocumentBlockEditScreen> screen)
{
    // Repeats the company test behind the button's enabled state, because this function is public
    // and can be called without the button. It also makes the dereference of companyId below
    // valid.
    if (!screen || !screen->document() || isBlank(screen->document()->companyId))
        co_return;
    if (screen->fields().text(QStringLiteral("employee_name")).trimmed().isEmpty()) {
        showMessage(screen, QStringLiteral("fill_name_first"));
        co_return;
    }
    const QString companyId = screen->document()->companyId->trimmed();
    const ColumnMap row = partyRow(*screen, QStringLiteral("company_id"), companyId, employeeColumns());
    DirectoryRepository *directories = &screen->directories();
    bool saved = false;
    std::optional<QString> error;
    try {
        // The id passed is nullopt, so an employee is always added as a new row, even when the
        // texts were copied from one already in the directory.
        auto write = directories->save(QStringLiteral("employees"), row, std::nullopt, screen->pickerScope());
        const QString rowId = co_await std::move(write);
        if (!screen)
            co_return;
        // The new row becomes the document's linked employee. The list is reloaded as well, since
        // the drop-down can mark the linked employee only when that row is among its entries.
        screen->selection().employeeId = rowId;
        screen->reloadEmployees(companyId);
        screen->redraw();
        auto save = DocumentBlockEditScreen::saveNow(screen);
        saved = co_await std::move(save);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!screen)
        co_return;
    showOutcome(screen, error, saved, QStringLiteral("add_employee"), QStringLiteral("employee_added"));
}

QCoro::Task<> PartySection::removeExternalEmployee(QPointer<DocumentBlockEditScreen> screen)
{
    if (!screen)
        co_return;
    // Hiding the part is not enough: the texts live in the document, so they are emptied too
    // before the save. Pressing the add button afterwards thus shows empty fields.
    screen->selection().externalEmployeeShown = false;
    for (const QString &column : externalEmployeeColumns())
        screen->fields().setText(column, QString());
    screen->redraw();
    auto save = DocumentBlockEditScreen::saveNow(screen);
    co_await std::move(save);
}

QCoro::Task<> PartySection::pickPhoneInto(QPointer<DocumentBlockEditScreen> screen, QString column)
{
    auto pick = pickContactPhone();
    const ContactPickResult result = co_await std::move(pick);
    // The screen is first tested here, after the contact picker has answered, since nothing before
    // this point uses it.
    if (!screen)
        co_return;
    // Only a picked contact that has a number replaces the field's text and saves. In the other
    // cases the document stays untouched, and a message appears only if the status has one.
    if (result.status == ContactPickStatus::Picked && result.phone) {
        screen->fields().setText(column, *result.phone);
        auto save = DocumentBlockEditScreen::saveNow(screen);
        co_await std::move(save);
        co_return;
    }
    if (const auto key = contactPickMessageKey(result.status))
        showMessage(screen, *key);
}

} // namespace kelmor
