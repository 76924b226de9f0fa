#pragma once

#include "core/pdf/pdf_block.h"

#include <QList>

namespace kelmor::pdf {

// Children one under the other, each at its natural width (at most the column's) and
// aligned across. Given more height than it needs (a single page), the extra goes to
// its flexible spaces by weight. Splits between children and inside a splittable child.
class ColumnBlock : public Block {
public:
    explicit ColumnBlock(QList<BlockPtr> children, HAlign align = HAlign::Left);

    const QList<BlockPtr> &children() const { return m_children; }

    qreal height(LayoutContext &context, qreal width) override;
    qreal naturalWidth(LayoutContext &context) override;
    void paint(PaintContext &context, const QRectF &rect) override;
    std::optional<Split> split(LayoutContext &context, qreal width, qreal available, SplitMode mode) override;

    // Where each child lands in `rect` (flexible spaces sharing what the others leave).
    QList<QRectF> childRects(LayoutContext &context, const QRectF &rect);

private:
    QList<BlockPtr> m_children;
    HAlign m_align;
};

enum class MainAlign { Start, Center, End, SpaceBetween };

struct RowItem {
    BlockPtr block;
    // 0: the child's natural width; above 0: a share of what the fixed children leave.
    qreal flex = 0;
};

// Children side by side, aligned along and across the row. Only a row aligned to its
// start is as wide as its children; the others take the whole width. Never split.
class RowBlock : public Block {
public:
    explicit RowBlock(QList<RowItem> items, MainAlign main = MainAlign::Start, VAlign cross = VAlign::Top);

    qreal height(LayoutContext &context, qreal width) override;
    qreal naturalWidth(LayoutContext &context) override;
    void paint(PaintContext &context, const QRectF &rect) override;

    QList<qreal> childWidths(LayoutContext &context, qreal width);

private:
    QList<RowItem> m_items;
    MainAlign m_main;
    VAlign m_cross;
};

BlockPtr column(QList<BlockPtr> children, HAlign align = HAlign::Left);
BlockPtr row(QList<RowItem> items, MainAlign main = MainAlign::Start, VAlign cross = VAlign::Top);
// The block centred horizontally in the width it is given.
BlockPtr centered(BlockPtr block);

} // namespace kelmor::pdf
