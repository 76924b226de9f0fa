/*
 * Shows a list of cards in a scrolling column. Its fixed items are the add button, a gap, the
 * empty text and a closing stretch, and setCards() places the cards between the text and the
 * stretch. Each call removes the old cards, inserts the new ones, then rebuilds the tab order and
 * restores the focus. The same call switches the pages to the list, so no separate step ends the
 * loading state.
 */
#include "features/documents/presentation/widgets/document_child_list.h"

#include "core/layout/layout_size.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/load_state_pages.h"
#include "features/documents/presentation/widgets/add_item_button.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

namespace {


} // namespace

DocumentChildList::DocumentChildList(const QString &addLabel, const QString &emptyText, std::function<void()> onAdd,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DocumentChildList"));
    m_pages = new LoadStatePages(this);

    m_scroll = new QScrollArea(m_pages);
    m_scroll->setObjectName(QStringLiteral("childListScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(16, 16, 16, 16);
    m_column = new QWidget(content);
    m_column->setMaximumWidth(kContentMaxWidth);
    outer->addWidget(m_column);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_add = new AddItemButton(addLabel, std::move(onAdd), m_column);
    column->addWidget(m_add);
    m_empty = new QLabel(emptyText, m_column);
    m_empty->setObjectName(QStringLiteral("childListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    setTextStyle(m_empty, TextStyle::BodyMediumMuted);
    column->addSpacing(24); // 32 under the button with the button's own 8
    column->addWidget(m_empty);
    column->addStretch();
    m_scroll->setWidget(content);
    m_pages->addContent(m_scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

// The column becomes the parent of the cards. Each call needs newly made ones, since those of the
// previous call are deleted.
void DocumentChildList::setCards(const QList<QWidget *> &cards)
{
    // Taken before the old cards are hidden, because hiding the focused widget moves the focus
    // away. It is -1 when no card itself has the focus.
    const qsizetype focused = m_cards.indexOf(QApplication::focusWidget());
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    // Later: the old card may be the one whose action led here.
    for (QWidget *card : std::as_const(m_cards)) {
        card->hide();
        column->removeWidget(card);
        card->deleteLater();
    }
    m_cards = cards;
    // The cards go after the add button, in place of the spacing and empty text.
    int at = column->indexOf(m_empty) + 1;
    for (QWidget *card : cards) {
        card->setParent(m_column);
        column->insertWidget(at++, card);
    }
    m_empty->setVisible(cards.isEmpty());
    // The gap is the item just before the empty text; it shrinks to 0 when there are cards. The
    // layout does not notice changeSize() by itself, hence the invalidate().
    column->itemAt(column->indexOf(m_empty) - 1)->spacerItem()->changeSize(0, cards.isEmpty() ? 24 : 0);
    column->invalidate();

    QWidget *previous = m_add->button();
    // Tab goes from the add button through the cards in list order, passing over those that take
    // no focus.
    for (QWidget *card : cards) {
        if (card->focusPolicy() == Qt::NoFocus)
            continue;
        setTabOrder(previous, card);
        previous = card;
    }
    // The focus returns by position, not by identity: with card 3 focused and two cards left,
    // min(3, 1) picks the last one.
    if (focused >= 0 && !cards.isEmpty())
        cards.at(std::min(focused, cards.size() - 1))->setFocus();
    m_hasList = true;
    m_pages->showContent(m_scroll);
}

} // namespace kelmor
