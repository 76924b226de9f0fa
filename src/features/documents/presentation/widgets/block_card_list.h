#pragma once

#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/presentation/widgets/block_list_tile.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace kelmor {

// The block cards of a document's overview or preview, one BlockListTile per block in
// the order given, 10 apart. New cards for the same blocks are shown in place, card by
// card, so a card that has the keyboard focus keeps it while the document is read
// again; other blocks replace the cards.
class BlockCardList : public QWidget {
    Q_OBJECT
public:
    struct Card {
        DocumentBlock block;
        BlockListTile::Options tile;
        // The card's object name; none: the tile's own.
        QString objectName;
        QString toolTip;
    };

    // How a card shows its block's status: the overviews' colour (an empty block the type
    // does not require is neutral) with a tick once completed, or the preview's dot in the
    // plain status colour, with "Edit" as the tooltip.
    enum class Look { Overview, Preview };
    // One block's card: what the screen's rules say of it and where it leads.
    struct Block {
        DocumentBlock block;
        BlockStatus status;
        QString summary;
        QString route;
    };

    explicit BlockCardList(QWidget *parent = nullptr);

    // The cards of a document of `type`, in the order given; a tap calls `open` with the
    // block's route.
    void showBlocks(DocumentType type, const QList<Block> &blocks, Look look,
                    const std::function<void(const QString &route)> &open);
    void showCards(const QList<Card> &cards);

    // In block order; each carries its block's stored name as the property "block".
    const QList<BlockListTile *> &cards() const { return m_cards; }

private:
    QVBoxLayout *m_layout = nullptr;
    QList<DocumentBlock> m_blocks;
    QList<BlockListTile *> m_cards;
};

} // namespace kelmor
