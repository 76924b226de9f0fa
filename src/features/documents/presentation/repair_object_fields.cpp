/*
 * Builds the repair-object block of a document form and keeps its kind drop-down in step with two
 * document columns and the rows of a directory. The columns hold the choice: picking a kind writes
 * them, and their change signal rebuilds the drop-down. RepairKindChoice turns a row, or the pair
 * of columns, into one comparable string, and that string matches a row to the document. Reads,
 * adds and deletes run as detached coroutines that hold the widget by QPointer and test it again
 * after the wait. A successful add or delete starts a new read.
 */
#include "features/documents/presentation/repair_object_fields.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/labeled_combo_box.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/text_prompt_dialog.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/domain/repair_object.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kKind = QStringLiteral("repair_object_type");
const QString kCustomName = QStringLiteral("repair_object_custom_type");
const QString kCustom = QStringLiteral("custom");
// The prefix keeps a user's kind apart from the built-in keys: a kind named "custom" becomes
// "custom:custom". Only one prefix of seven characters is cut off again, so a name that itself
// begins with "custom:" survives the round trip.
const QString kCustomPrefix = QStringLiteral("custom:");

// A key that reads as Custom is turned down just like an unknown one: alone it names no kind,
// since the name sits in the other column.
bool isBuiltinKey(const QString &key)
{
    const auto type = repairObjectTypeFromStorage(key);
    return type && *type != RepairObjectType::Custom;
}

// The parameters are taken by value, so the coroutine frame owns them across the wait. The
// repository is a plain pointer and must outlive the read; the widget need not.
QCoro::Task<> readKinds(QPointer<RepairObjectFields> fields, DirectoryRepository *directories, DirectoryScope scope)
{
    QList<DirectoryEntity> rows;
    bool ok = true;
    try {
        auto read = directories->list(QStringLiteral("repair_object_types"), std::move(scope));
        rows = co_await std::move(read);
    } catch (...) {
        ok = false;
        qWarning().noquote() << "Repair object kinds not read:" << errorText(std::current_exception());
    }
    // After a failed read the earlier rows stay and hasRead() does not change, so a failure is not
    // mistaken for an empty directory.
    if (fields && ok)
        fields->showRows(std::move(rows));
}

// The log gets the detailed error, while the user sees one general save message for a failed add
// and a failed delete alike.
void reportFailure(QWidget *anchor, const QString &error)
{
    qWarning().noquote() << "Repair object kind not changed:" << error;
    TransientMessageBar::showMessage(anchor, AppLocalizations::text(QStringLiteral("saveError")));
}

} // namespace

namespace RepairKindChoice {

std::optional<QString> builtinKey(const DirectoryEntity &row)
{
    // The type check turns down a null or a value of another type before toString() could convert
    // it. A row without a usable key counts as the user's own.
    const QVariant key = row.values.value(QStringLiteral("builtin_key"));
    if (key.typeId() == QMetaType::QString && isBuiltinKey(key.toString()))
        return key.toString();
    return std::nullopt;
}

// This string becomes the item data and is compared with currentValue(). A row titled "Pump"
// without a built-in key gives "custom:Pump"; a built-in row gives its key, whatever its title.
QString valueFor(const DirectoryEntity &row)
{
    return builtinKey(row).value_or(kCustomPrefix + row.title);
}

QString labelFor(const DirectoryEntity &row)
{
    const auto key = builtinKey(row);
    return key ? repairObjectTypeLabel(appTranslate(), *key) : row.title;
}

// Kind "custom" with the name " Pump " gives "custom:Pump", and with a blank name it gives
// nothing. A name left beside a built-in kind is ignored.
std::optional<QString> currentValue(const QString &kind, const QString &customName)
{
    const QString trimmedKind = kind.trimmed();
    const QString name = customName.trimmed();
    if (trimmedKind == kCustom)
        return name.isEmpty() ? std::nullopt : std::optional<QString>(kCustomPrefix + name);
    if (isBuiltinKey(trimmedKind))
        return trimmedKind;
    return std::nullopt;
}

QString missingLabel(const QString &value)
{
    if (value.startsWith(kCustomPrefix))
        return value.mid(kCustomPrefix.size());
    return repairObjectTypeLabel(appTranslate(), value);
}

} // namespace RepairKindChoice

RepairObjectFields::RepairObjectFields(BlockFieldSet &fields, DirectoryRepository &directories, DirectoryScope scope,
                                       QWidget *parent)
    : QWidget(parent), m_fields(fields), m_directories(directories), m_scope(std::move(scope))
{
    setObjectName(QStringLiteral("RepairObjectFields"));
    auto *label = new ElidedLabel(AppLocalizations::text(QStringLiteral("repair_object_type")), this);
    label->setProperty("fieldLabel", true);
    m_combo = new ElidedComboBox(this);
    m_combo->setObjectName(QStringLiteral("repairKindCombo"));
    m_combo->setAccessibleName(label->text());
    // The width hint comes from eight characters plus an icon, not from the longest item, so a
    // long kind name cannot widen the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    label->setBuddy(m_combo);
    // QComboBox emits activated only for a choice by the user, so setting the index in
    // refreshKinds() does not write back to the document.
    connect(m_combo, &QComboBox::activated, this,
            [this](int index) { select(m_combo->itemData(index).toString()); });
    m_remove = makeIconToolButton(DocumentIcons::minus(), AppLocalizations::text(QStringLiteral("delete")),
                                  QStringLiteral("removeRepairKind"), this);
    connect(m_remove, &QToolButton::clicked, this, [this] { deleteSelected(); });
    m_addKind = makeIconToolButton(DocumentIcons::plus(), AppLocalizations::text(QStringLiteral("add_repair_object_type")),
                                   QStringLiteral("addRepairKind"), this);
    connect(m_addKind, &QToolButton::clicked, this, [this] { askForKind(); });

    auto *choice = new QHBoxLayout;
    choice->setSpacing(0);
    choice->addWidget(m_combo, 1);
    choice->addSpacing(8);
    choice->addWidget(m_remove);
    choice->addWidget(m_addKind);

    auto *name = new LabeledTextField(
        AppLocalizations::text(QStringLiteral("part_number_or_full_name")), 1,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Technical, TextInputAction::Next), this);
    name->setObjectName(QStringLiteral("field_repair_object_name"));
    m_fields.bind(name, QStringLiteral("repair_object_name"));
    auto *comment = new LabeledTextField(
        AppLocalizations::text(QStringLiteral("repair_object_comment")), 3,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Done, true), this);
    comment->setObjectName(QStringLiteral("field_repair_object_comment"));
    m_fields.bind(comment, QStringLiteral("repair_object_comment"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addSpacing(4);
    layout->addLayout(choice);
    layout->addSpacing(12);
    layout->addWidget(name);
    layout->addSpacing(12);
    layout->addWidget(comment);
    layout->addSpacing(12);

    connect(&m_fields, &BlockFieldSet::changed, this, [this](const QString &column) {
        if (column == kKind || column == kCustomName)
            refreshKinds();
    });
    // The rows are still empty here, so a kind the document already holds is shown as a single
    // entry until the read delivers the list. The drop-down and both buttons must exist before
    // either call.
    refreshKinds();
    reload();
}

void RepairObjectFields::reload()
{
    runDetached(readKinds(this, &m_directories, m_scope));
}

void RepairObjectFields::showRows(QList<DirectoryEntity> rows)
{
    m_rows = std::move(rows);
    m_read = true;
    refreshKinds();
}

// Goes by the columns and not by the drop-down's index, because entry 0 may stand for a kind that
// has no row. Of two rows with the same value it returns the first, the one refreshKinds() marks.
std::optional<DirectoryEntity> RepairObjectFields::selectedEntity() const
{
    const auto current = RepairKindChoice::currentValue(m_fields.text(kKind), m_fields.text(kCustomName));
    if (!current)
        return std::nullopt;
    for (const DirectoryEntity &row : m_rows)
        if (RepairKindChoice::valueFor(row) == *current)
            return row;
    return std::nullopt;
}

void RepairObjectFields::refreshKinds()
{
    const auto current = RepairKindChoice::currentValue(m_fields.text(kKind), m_fields.text(kCustomName));
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    int selected = -1;
    bool offered = false;
    // A full pass comes first because a kind no row offers goes ahead of the rows. With two rows
    // and a stored "custom:Pump" matching neither, "Pump" is entry 0 and selected, and the rows
    // are entries 1 and 2.
    for (const DirectoryEntity &row : m_rows)
        offered = offered || (current && RepairKindChoice::valueFor(row) == *current);
    if (current && !offered) {
        m_combo->addItem(RepairKindChoice::missingLabel(*current), *current);
        selected = 0;
    }
    for (const DirectoryEntity &row : m_rows) {
        const QString value = RepairKindChoice::valueFor(row);
        m_combo->addItem(RepairKindChoice::labelFor(row), value);
        // Two rows of one user's name carry the same value: the first shows as chosen.
        if (selected < 0 && current && value == *current)
            selected = m_combo->count() - 1;
    }
    // Set even when nothing is chosen: Qt makes the first item added to an empty combo box
    // current, and -1 takes that back.
    m_combo->setCurrentIndex(selected);
    // A chosen kind without a row is shown but cannot be deleted, since there is no id to delete
    // by.
    m_remove->setEnabled(selectedEntity().has_value());
}

void RepairObjectFields::select(const QString &value)
{
    if (value.startsWith(kCustomPrefix)) {
        // The name is written before the kind, so the kind never turns to "custom" while its new
        // name is still to come. A built-in choice clears the name, leaving no trace of an earlier
        // custom kind.
        m_fields.setText(kCustomName, value.mid(kCustomPrefix.size()));
        m_fields.setText(kKind, kCustom);
    } else {
        m_fields.setText(kCustomName, QString());
        m_fields.setText(kKind, value);
    }
}

void RepairObjectFields::askForKind()
{
    QPointer<RepairObjectFields> guarded(this);
    askForText(this,
               {AppLocalizations::text(QStringLiteral("add_repair_object_type")),
                AppLocalizations::text(QStringLiteral("repair_object_type")),
                KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Done),
                QStringLiteral("addRepairKindDialog")},
               [guarded](const QString &name) {
                   if (guarded)
                       runDetached(addKind(guarded, name));
               });
}

// Static with a QPointer, because a member coroutine would resume on a dangling this if the form
// closed during the write.
QCoro::Task<> RepairObjectFields::addKind(QPointer<RepairObjectFields> fields, QString name)
{
    const QString trimmed = name.trimmed();
    if (!fields || trimmed.isEmpty())
        co_return;
    DirectoryRepository *directories = &fields->m_directories;
    std::optional<QString> error;
    try {
        // No check for a kind of the same name: two rows of one name choose the same kind.
        auto write = directories->save(QStringLiteral("repair_object_types"), ColumnMap{{"name", trimmed}},
                                       std::nullopt, fields->m_scope);
        co_await std::move(write);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!fields)
        co_return;
    if (error) {
        reportFailure(fields, *error);
        co_return;
    }
    // The choice does not wait for the read: until the new row arrives, the kind can be shown from
    // its stored value alone.
    fields->reload();
    fields->select(kCustomPrefix + trimmed);
}

void RepairObjectFields::deleteSelected()
{
    const auto row = selectedEntity();
    if (!row)
        return;
    // The id is copied into the answer handler, so the row asked about is the one deleted even if
    // the choice or the rows change while the question is open.
    QPointer<RepairObjectFields> guarded(this);
    // The question is the same Russian text in every language.
    askConfirmation(this,
                    {AppLocalizations::text(QStringLiteral("delete")),
                     QStringLiteral("Удалить «") + RepairKindChoice::labelFor(*row) +
                         QStringLiteral("» из списка типов объектов?"),
                     AppLocalizations::text(QStringLiteral("cancel")), AppLocalizations::text(QStringLiteral("delete"))},
                    [guarded, id = row->id](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes && guarded)
                            runDetached(deleteKind(guarded, id));
                    });
}

QCoro::Task<> RepairObjectFields::deleteKind(QPointer<RepairObjectFields> fields, QString id)
{
    if (!fields)
        co_return;
    DirectoryRepository *directories = &fields->m_directories;
    std::optional<QString> error;
    try {
        auto remove = directories->deleteRow(QStringLiteral("repair_object_types"), id);
        co_await std::move(remove);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (!fields)
        co_return;
    if (error) {
        reportFailure(fields, *error);
        co_return;
    }
    // Reached only after the row is gone; a failed delete returns above and leaves the document's
    // choice as it was.
    fields->m_fields.setText(kKind, QString());
    fields->m_fields.setText(kCustomName, QString());
    fields->reload();
}

} // namespace kelmor
