/*
 * Offers a search field and two dropdowns and reports the user's input through signals, without
 * filtering anything itself. A reset is only requested here: the owner answers by calling clear,
 * which empties the controls silently, and resets its own data. retranslate also fills the
 * dropdowns, so it has to run before a filter is read. arrange places the dropdowns beside or
 * below each other as the width changes.
 */
#include "features/documents/presentation/history_filters.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/search_field.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelmor {

namespace {

QComboBox *dropdown(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // Fills its width whatever its entries; the shown entry is cut with an ellipsis.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, the size hint is based on four characters instead of the longest
    // entry.
    box->setMinimumContentsLength(4);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}

// Puts label and dropdown into one holder, which becomes the parent of both, so arrange can move
// the pair as a unit. The buddy link lets a shortcut in the label focus the dropdown.
QWidget *labelled(QWidget *parent, QLabel *label, QComboBox *box)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label->setParent(holder);
    label->setBuddy(box);
    setTextStyle(label, TextStyle::LabelMedium);
    box->setParent(holder);
    layout->addWidget(label);
    layout->addWidget(box);
    holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return holder;
}

} // namespace

HistoryFilters::HistoryFilters(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryFilters"));
    m_search = new SearchField(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    // The built-in button would only empty the text. The action added below takes its place and
    // requests a reset of all filters.
    m_search->setClearButtonEnabled(false);
    m_search->addAction(DocumentIcons::search().icon(20, palette().color(QPalette::PlaceholderText)),
                        QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(DocumentIcons::close().icon(20, palette().color(QPalette::PlaceholderText)),
                                  QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("historySearchClear"));

    m_type = dropdown(this, "historyTypeFilter");
    m_status = dropdown(this, "historyStatusFilter");
    m_typeLabel = new QLabel(this);
    m_statusLabel = new QLabel(this);
    m_typeBox = labelled(this, m_typeLabel, m_type);
    m_statusBox = labelled(this, m_statusLabel, m_status);
    m_dropdowns = new QGridLayout;
    m_dropdowns->setContentsMargins(0, 0, 0, 0);
    m_dropdowns->setHorizontalSpacing(12);
    m_dropdowns->setVerticalSpacing(8);

    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("historyResetFilters"));
    setButtonKind(m_reset, ButtonKind::Text);

    auto *resetRow = new QHBoxLayout;
    resetRow->setContentsMargins(0, 0, 0, 0);
    resetRow->addStretch();
    resetRow->addWidget(m_reset);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 0);
    layout->setSpacing(8);
    layout->addWidget(m_search);
    layout->addLayout(m_dropdowns);
    layout->addLayout(resetRow);
    // Starts stacked, so the dropdowns have a place before the first resize event tells the real
    // width.
    arrange(false);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateClearAction();
        Q_EMIT searchTextChanged(text);
    });
    // Enter sends the text again although it has not changed.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchTextChanged(m_search->text()); });
    connect(m_clear, &QAction::triggered, this, &HistoryFilters::resetRequested);
    connect(m_reset, &QPushButton::clicked, this, &HistoryFilters::resetRequested);
    // activated fires only for a choice by the user, so clear and retranslate can move the index
    // without reporting a filter.
    connect(m_type, &QComboBox::activated, this, [this] { Q_EMIT typeChosen(typeFilter()); });
    connect(m_status, &QComboBox::activated, this, [this] { Q_EMIT statusChosen(statusFilter()); });

    setTabOrder(m_search, m_type);
    setTabOrder(m_type, m_status);
    setTabOrder(m_status, m_reset);
    retranslate();
    // No text has changed yet, so the action has to be hidden by hand.
    updateClearAction();
}

QString HistoryFilters::searchText() const
{
    return m_search->text();
}

// The first entry carries no data, so its value is invalid and means no filter. The others carry
// the enum value as an int, and statusFilter works the same way.
std::optional<DocumentType> HistoryFilters::typeFilter() const
{
    const QVariant value = m_type->currentData();
    return value.isValid() ? std::optional<DocumentType>(DocumentType(value.toInt())) : std::nullopt;
}

std::optional<DocumentStatus> HistoryFilters::statusFilter() const
{
    const QVariant value = m_status->currentData();
    return value.isValid() ? std::optional<DocumentStatus>(DocumentStatus(value.toInt())) : std::nullopt;
}

// Index 0 is the "all" entry in both dropdowns. The blocked search field does not report the
// change either, so updateClearAction is called directly.
void HistoryFilters::clear()
{
    const QSignalBlocker searchBlock(m_search);
    m_search->clear();
    m_type->setCurrentIndex(0);
    m_status->setCurrentIndex(0);
    updateClearAction();
}

void HistoryFilters::updateClearAction()
{
    // A search of blanks alone counts as empty here, so the action stays hidden.
    m_clear->setVisible(!m_search->text().trimmed().isEmpty());
}

void HistoryFilters::arrange(bool sideBySide)
{
    // Resizing calls this often, and the layout is rebuilt only when the arrangement changes.
    // m_arranged lets the first call through whatever m_sideBySide holds.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    m_dropdowns->removeWidget(m_typeBox);
    m_dropdowns->removeWidget(m_statusBox);
    m_dropdowns->addWidget(m_typeBox, 0, 0);
    // The status goes to row 0, column 1 when side by side, and to row 1, column 0 when stacked.
    m_dropdowns->addWidget(m_statusBox, sideBySide ? 0 : 1, sideBySide ? 1 : 0);
    m_dropdowns->setColumnStretch(0, 1);
    // Stacked, the second column is empty; a stretch left over from before would still give it
    // half the width.
    m_dropdowns->setColumnStretch(1, sideBySide ? 1 : 0);
}

void HistoryFilters::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= kSideBySideMinWidth);
}

void HistoryFilters::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Entries cannot be translated in place here, so both dropdowns are emptied and refilled. The
// choice is kept by position, which relies on the types and statuses coming in the same order each
// time: index 2 before is index 2 after.
void HistoryFilters::retranslate()
{
    const Translate translate = appTranslate();
    m_search->setPlaceholderText(l10n("searchDocuments"));
    m_search->setAccessibleName(l10n("searchDocuments"));
    m_clear->setToolTip(l10n("resetFilters"));
    m_clear->setText(l10n("resetFilters"));
    m_typeLabel->setText(l10n("document"));
    m_statusLabel->setText(l10n("status"));
    m_type->setAccessibleName(l10n("document"));
    m_status->setAccessibleName(l10n("status"));
    m_reset->setText(l10n("resetFilters"));
    m_reset->setIcon(DocumentIcons::filterOff().icon(18, palette().color(QPalette::Highlight)));

    // Clearing and refilling moves the current index to -1 and back to 0; the blockers keep these
    // steps from listeners.
    const QSignalBlocker typeBlock(m_type);
    const QSignalBlocker statusBlock(m_status);
    // On the first call the dropdowns are empty and the index is -1, which becomes 0, the "all"
    // entry.
    const int typeIndex = std::max(0, m_type->currentIndex());
    const int statusIndex = std::max(0, m_status->currentIndex());
    m_type->clear();
    m_type->addItem(l10n("allTypes"));
    for (DocumentType type : allDocumentTypes())
        m_type->addItem(documentTitle(translate, type), int(type));
    m_status->clear();
    m_status->addItem(l10n("allStatuses"));
    for (DocumentStatus status : allDocumentStatuses())
        m_status->addItem(statusLabel(translate, status), int(status));
    m_type->setCurrentIndex(typeIndex);
    m_status->setCurrentIndex(statusIndex);
}

} // namespace kelmor
