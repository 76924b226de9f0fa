/*
 * Keeps an editable list of operation cards under one shared reason and reads it back as trimmed
 * text. The constructor and the add button go through addRow, a card's delete button through
 * removeRow; both finish with renumber and then rowsChanged, so a listener finds headers and
 * buttons already up to date. m_rows holds the order from which the headers, the entries and the
 * focus chain are derived, and the cards' layout is kept in the same order. The first row is added
 * during construction, before a caller can be connected to rowsChanged.
 */
#include "features/work_order/presentation/work_order_operation_group_form.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/scroll_column.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

// Operation names and reasons are sentences: only the first word starts with a capital.
// Two lines, growing with the text to three.
LabeledTextField *groupSentenceField(const QString &labelKey, QWidget *parent)
{
    auto *field = new LabeledTextField(
        AppLocalizations::text(labelKey), 2,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, TextInputAction::Next, true), parent);
    // The object name comes from the label key, so the name fields of all rows share one name; a
    // search for a particular row's field has to start from that row's card.
    field->setObjectName(QStringLiteral("field_") + labelKey);
    field->setMaximumLines(3);
    return field;
}

} // namespace

WorkOrderOperationGroupForm::WorkOrderOperationGroupForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkOrderOperationGroupForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_reason = groupSentenceField(QStringLiteral("defect_reason"), this);
    layout->addWidget(m_reason);
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(12);
    layout->addLayout(m_rowColumn);
    m_add = new QPushButton(DocumentIcons::plus().icon(18, shownTheme(this).scheme.primary),
                            AppLocalizations::text(QStringLiteral("add")), this);
    m_add->setObjectName(QStringLiteral("addOperationRow"));
    setButtonKind(m_add, ButtonKind::Outlined);
    activateOnReturn(m_add);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // addRow appends, so the new row is the last one of the list below.
        addRow();
        // The next thing typed is the new operation's name, and the page shows its card.
        const Row &added = m_rows.constLast();
        added.name->setFocus(Qt::OtherFocusReason);
        scrollIntoView(added.card);
    });
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // The form starts with one row, and removeRow refuses to take the last one away.
    addRow();
}

// Builds the whole card before the row joins m_rows, because renumber and the listeners of
// rowsChanged walk that list and use its widgets.
void WorkOrderOperationGroupForm::addRow()
{
    Row row;
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("operationRow"));
    setSurfaceRole(card, SurfaceRole::OutlinedPanel);
    row.card = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 8, 16);
    column->setSpacing(8);
    auto *headerLine = new QHBoxLayout;
    headerLine->setContentsMargins(0, 0, 0, 0);
    auto *header = new ElidedLabel(QString(), card);
    header->setObjectName(QStringLiteral("operationRowHeader"));
    setTextStyle(header, TextStyle::TitleMedium);
    row.header = header;
    headerLine->addWidget(header, 1);
    row.remove = makeIconToolButton(DocumentIcons::deleteOutline(), AppLocalizations::text(QStringLiteral("delete")),
                                    QStringLiteral("removeOperationRow"), card);
    // The header keeps its height whether or not the button shows.
    QSizePolicy policy = row.remove->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    row.remove->setSizePolicy(policy);
    headerLine->addWidget(row.remove);
    column->addLayout(headerLine);
    row.name = groupSentenceField(QStringLiteral("operation_name"), card);
    column->addWidget(row.name);
    row.hours = new LabeledTextField(
        AppLocalizations::text(QStringLiteral("labor_hours")), 1,
        KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Decimal, TextInputAction::Next), card);
    row.hours->setObjectName(QStringLiteral("field_labor_hours"));
    column->addWidget(row.hours);
    // The click looks its row up by the button, not by a captured index: deleting a row shifts
    // those after it. Of three rows, once the first is gone, the third is found at index 1.
    QToolButton *remove = row.remove;
    connect(remove, &QToolButton::clicked, this, [this, remove] {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).remove == remove) {
                removeRow(i);
                return;
            }
        }
    });
    m_rows.append(row);
    m_rowColumn->addWidget(card);
    // Shown at once rather than on the layout's next pass: the Tab order counts it.
    card->show();
    renumber();
    Q_EMIT rowsChanged();
}

void WorkOrderOperationGroupForm::removeRow(int index)
{
    if (m_rows.size() < 2 || index < 0 || index >= m_rows.size())
        return;
    // The copied pointers stay valid after the row has left the list, since the card itself is
    // deleted later.
    const Row row = m_rows.takeAt(index);
    // The focus was on the row's delete button: it moves to the row that takes its place.
    const bool hadFocus = row.card->isAncestorOf(QApplication::focusWidget());
    m_rowColumn->removeWidget(row.card);
    // Comes after the focus was examined: hiding a focused widget makes Qt move the focus
    // elsewhere.
    row.card->hide();
    // Deferred, since this can run inside the clicked signal of a button on this very card.
    row.card->deleteLater();
    renumber();
    // The row that followed now has the deleted index; after the last row the clamp takes the new
    // last one. Of three rows, removing index 2 gives min(2, 1) = 1.
    if (hadFocus)
        m_rows.at(std::min(index, int(m_rows.size()) - 1)).name->setFocus();
    Q_EMIT rowsChanged();
}

void WorkOrderOperationGroupForm::renumber()
{
    const QString title = AppLocalizations::text(QStringLiteral("operation_name"));
    // A single row shows no delete button, in step with the refusal in removeRow.
    const bool removable = m_rows.size() > 1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        row.header->setText(title + QLatin1Char(' ') + QString::number(i + 1));
        row.remove->setVisible(removable);
    }
}

QString WorkOrderOperationGroupForm::reason() const
{
    return m_reason->text().trimmed();
}

QList<WorkOrderOperationGroupForm::Entry> WorkOrderOperationGroupForm::entries() const
{
    QList<Entry> entries;
    for (const Row &row : m_rows)
        entries.append({row.name->text().trimmed(), row.hours->text().trimmed()});
    return entries;
}

// Works on the trimmed values, so fields that hold nothing but blanks count as untouched.
bool WorkOrderOperationGroupForm::hasInput() const
{
    if (!reason().isEmpty())
        return true;
    for (const Entry &entry : entries())
        if (!entry.name.isEmpty() || !entry.hours.isEmpty())
            return true;
    return false;
}

QList<QWidget *> WorkOrderOperationGroupForm::focusChain() const
{
    QList<QWidget *> chain{m_reason->input()};
    for (const Row &row : m_rows) {
        // The same test as in renumber, on the number of rows and not on isVisible(), which is
        // also false while the form itself is not on screen.
        if (m_rows.size() > 1)
            chain.append(row.remove);
        chain.append(row.name->input());
        chain.append(row.hours->input());
    }
    chain.append(m_add);
    return chain;
}

} // namespace kelmor
