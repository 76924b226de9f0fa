/*
 * Turns block data into a column of tiles and updates them with as little rebuilding as possible.
 * showBlocks translates each block's status into a colour, icon and texts for the chosen look,
 * then passes the cards to showCards, which compares their blocks with m_blocks to choose between
 * updating and rebuilding. m_blocks and m_cards must stay parallel, as the update pairs them by
 * index.
 */
#include "features/documents/presentation/widgets/block_card_list.h"

#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QVBoxLayout>

namespace kelmor {

BlockCardList::BlockCardList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BlockCardList"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
}

void BlockCardList::showBlocks(DocumentType type, const QList<Block> &blocks, Look look,
                               const std::function<void(const QString &route)> &open)
{
    const Translate translate = appTranslate();
    QList<Card> cards;
    for (const Block &block : blocks) {
        const bool completed = block.status == BlockStatus::Completed;
        const bool preview = look == Look::Preview;
        const QColor color = preview ? blockStatusColor(this, block.status)
                                     : compactBlockStatusColor(this, block.status, block.block, type);
        // A completed block gets a filled tick in the overview but a filled circle in the preview;
        // an open one gets an unfilled circle in the overview.
        const AppIcon icon = completed && !preview ? DocumentIcons::checkCircle() : DocumentIcons::emptyCircle();
        const QString route = block.route;
        cards.append({block.block,
                      {color, icon, completed || preview, blockStatusLabel(translate, block.status),
                       DocumentBlockLabels::label(block.block, translate, type), block.summary,
                       [open, route] { open(route); }},
                      preview ? QStringLiteral("previewBlockCard") : QString(),
                      preview ? translate(QStringLiteral("edit")) : QString()});
    }
    showCards(cards);
}

void BlockCardList::showCards(const QList<Card> &cards)
{
    QList<DocumentBlock> blocks;
    for (const Card &card : cards)
        blocks.append(card.block);
    // The comparison includes order, so the same blocks in another order are rebuilt. An update
    // leaves object names and tap actions as they were first set.
    if (blocks == m_blocks) {
        for (qsizetype i = 0; i < cards.size(); ++i) {
            m_cards.at(i)->showOptions(cards.at(i).tile);
            m_cards.at(i)->setToolTip(cards.at(i).toolTip);
        }
        return;
    }
    for (BlockListTile *card : std::as_const(m_cards)) {
        m_layout->removeWidget(card);
        // deleteLater() waits for the event loop, so a tile whose own click led here outlives its
        // handler; hiding it keeps it off the screen until then.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_blocks = blocks;
    for (const Card &card : cards) {
        auto *tile = new BlockListTile(card.tile, this);
        if (!card.objectName.isEmpty())
            tile->setObjectName(card.objectName);
        tile->setProperty("block", documentBlockStorage(card.block));
        tile->setToolTip(card.toolTip);
        m_layout->addWidget(tile);
        m_cards.append(tile);
    }
}

} // namespace kelmor
