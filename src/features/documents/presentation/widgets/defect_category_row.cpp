/*
 * Holds a defect's category as plain text and shows it in a combo box filled from a directory
 * table. m_text and m_rows are the state, and refresh() rebuilds the combo box from both. A user's
 * pick, an added name and a deletion go through choose(), which emits textChosen, while setText()
 * changes the text silently. Adding and deleting run as detached coroutines that write to the
 * directory, then call choose() and reload(). The outcome of a read arrives in showRows().
 */
#include "features/documents/presentation/widgets/defect_category_row.h"

#include "core/database/column_map.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/labeled_combo_box.h"
#include "core/widgets/text_prompt_dialog.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kCategoriesTable = QStringLiteral("defect_categories");

} // namespace

DefectCategoryRow::DefectCategoryRow(DirectoryRepository &directories, DirectoryScope scope, QWidget *parent)
    : QWidget(parent), m_directories(directories), m_scope(std::move(scope))
{
    setObjectName(QStringLiteral("DefectCategoryRow"));
    m_label = new ElidedLabel(QString(), this);
    m_label->setProperty("fieldLabel", true);
    m_combo = new ElidedComboBox(this);
    m_combo->setObjectName(QStringLiteral("categoryCombo"));
    // The width hint comes from the eight characters set next, not from the longest item, so a
    // long category name does not widen the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_label->setBuddy(m_combo);
    setFocusProxy(m_combo);
    // activated is emitted for the user's picks only, so the setCurrentIndex() in refresh() does
    // not come back through choose().
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(m_combo->itemText(index)); });
    m_add = makeIconToolButton(DocumentIcons::plus(), QString(), QStringLiteral("addCategory"), this);
    connect(m_add, &QToolButton::clicked, this, &DefectCategoryRow::askToAdd);
    m_remove = makeIconToolButton(DocumentIcons::minus(), QString(), QStringLiteral("removeCategory"), this);
    connect(m_remove, &QToolButton::clicked, this, &DefectCategoryRow::askToDelete);

    auto *choice = new QHBoxLayout;
    choice->setSpacing(8);
    choice->addWidget(m_combo, 1);
    choice->addWidget(m_add);
    choice->addWidget(m_remove);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addLayout(choice);

    // Every read that ends counts, also one replaced by a later one.
    m_read.setDroppedHandler([this] { ++m_readCount; });
    retranslate();
    refresh();
    reload();
}

void DefectCategoryRow::setText(const QString &text)
{
    m_text = text;
    refresh();
}

void DefectCategoryRow::choose(const QString &text)
{
    // The text and the combo box are up to date before the signal goes out, so a slot that reads
    // text() gets the new value. Picking the same category again emits too.
    m_text = text;
    refresh();
    Q_EMIT textChosen(m_text);
}

std::optional<DirectoryEntity> DefectCategoryRow::selectedCategory() const
{
    // Only the held text is trimmed, not the titles: " Roof " finds a row titled "Roof". The
    // comparison is case-sensitive.
    const QString current = m_text.trimmed();
    if (current.isEmpty())
        return std::nullopt;
    for (const DirectoryEntity &row : m_rows) {
        if (row.title == current)
            return row;
    }
    return std::nullopt;
}

void DefectCategoryRow::reload()
{
    // A read replaced by a later one ends unseen, so the rows always follow the last change.
    m_read.start<QList<DirectoryEntity>>(
        this, m_directories.list(kCategoriesTable, m_scope),
        [this](QList<DirectoryEntity> rows) { showRows(std::move(rows)); },
        [this](std::exception_ptr error) {
            // The row then offers only the defect's own category.
            qWarning().noquote() << "Defect categories not read:" << errorText(error);
            showRows({});
        });
}

void DefectCategoryRow::showRows(QList<DirectoryEntity> rows)
{
    // Success and failure both end here, so either adds one to the count; a dropped read is
    // counted by the handler set in the constructor.
    ++m_readCount;
    m_rows = std::move(rows);
    refresh();
}

void DefectCategoryRow::refresh()
{
    const QString current = m_text.trimmed();
    QStringList names;
    for (const DirectoryEntity &row : m_rows)
        names.append(row.title);
    // With rows A and B and the text C, the list becomes C, A, B and index 0 is chosen. An empty
    // text adds nothing and leaves the combo box at -1, without a choice.
    if (!current.isEmpty() && !names.contains(current))
        names.prepend(current);
    // Clearing and refilling would otherwise emit currentIndexChanged for a half-built list. The
    // blocker holds until the function returns.
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItems(names);
    m_combo->setCurrentIndex(current.isEmpty() ? -1 : int(names.indexOf(current)));
    // A name that was only put in front has no row behind it, hence no id to delete, so the button
    // is disabled for it.
    m_remove->setEnabled(selectedCategory().has_value());
}

void DefectCategoryRow::askToAdd()
{
    // The answer can come after this row is destroyed; the pointer is null by then and nothing is
    // added.
    const QPointer<DefectCategoryRow> self(this);
    askForText(this,
               {AppLocalizations::text(QStringLiteral("add_category")),
                AppLocalizations::text(QStringLiteral("category")),
                KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Done),
                QStringLiteral("addCategoryDialog")},
               [self](const QString &name) {
                   if (self)
                       runDetached(addCategory(self, name));
               });
}

// The row may be destroyed while the write is awaited. The guarded pointer and the name are
// therefore taken by value, live in the coroutine frame, and the pointer is tested again after the
// wait.
QCoro::Task<> DefectCategoryRow::addCategory(QPointer<DefectCategoryRow> row, QString name)
{
    const QString trimmed = name.trimmed();
    if (!row || trimmed.isEmpty())
        co_return;
    // A row of the same name is not looked for: two rows of one name choose the same text.
    auto write = row->m_directories.save(kCategoriesTable, ColumnMap{{"name", trimmed}}, std::nullopt, row->m_scope);
    // If the write throws, the coroutine ends here and both the text and the rows stay as they
    // were.
    co_await std::move(write);
    if (!row)
        co_return;
    // The new name is not in m_rows yet, so refresh() puts it in front for now; the read that
    // follows brings its row, and with it the id that deletion needs.
    row->choose(trimmed);
    row->reload();
}

// The id is captured when the question is asked, so a choice changed in the meantime does not
// redirect the deletion. The call below needs its kelmor:: prefix, as the plain name would find
// this method.
void DefectCategoryRow::askToDelete()
{
    const auto category = selectedCategory();
    if (!category)
        return;
    // The question is the same Russian text in every language.
    kelmor::askToDelete(
        this, AppLocalizations::text(QStringLiteral("delete")),
        QStringLiteral("Удалить «") + category->title + QStringLiteral("» из списка категорий?"),
        [self = QPointer<DefectCategoryRow>(this), id = category->id] { runDetached(deleteCategory(self, id)); });
}

QCoro::Task<> DefectCategoryRow::deleteCategory(QPointer<DefectCategoryRow> row, QString id)
{
    if (!row)
        co_return;
    auto remove = row->m_directories.deleteRow(kCategoriesTable, id);
    co_await std::move(remove);
    if (!row)
        co_return;
    // The text has to be emptied as well as the row deleted: refresh() would put a name still held
    // back at the head of the list.
    row->choose(QString());
    row->reload();
}

void DefectCategoryRow::retranslate()
{
    m_label->setText(AppLocalizations::text(QStringLiteral("category")));
    m_combo->setAccessibleName(m_label->text());
    const QString add = AppLocalizations::text(QStringLiteral("add_category"));
    m_add->setToolTip(add);
    m_add->setAccessibleName(add);
    const QString remove = AppLocalizations::text(QStringLiteral("delete"));
    m_remove->setToolTip(remove);
    m_remove->setAccessibleName(remove);
}

void DefectCategoryRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The items are directory titles, not translated texts, so the list needs no rebuilding here.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace kelmor
