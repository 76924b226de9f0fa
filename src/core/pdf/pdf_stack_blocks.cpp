/*
 * Arranges child blocks below each other or side by side. Both containers first settle the
 * children's widths, as a child's height depends on the width it gets, and repeat the same width
 * calculation for measuring and painting so that the two agree. A column hands spare height to its
 * flexible spaces and can be split between or inside children; a row hands spare width to its
 * flexible items, or else uses it to align them.
 */
#include "core/pdf/pdf_stack_blocks.h"

#include "core/pdf/pdf_box_block.h"

#include <algorithm>

namespace kelmor::pdf {

ColumnBlock::ColumnBlock(QList<BlockPtr> children, HAlign align) : m_children(std::move(children)), m_align(align) {}

qreal ColumnBlock::height(LayoutContext &context, qreal width)
{
    qreal total = 0;
    for (const BlockPtr &child : m_children)
        total += child->height(context, fittedWidth(context, *child, width));
    return total;
}

qreal ColumnBlock::naturalWidth(LayoutContext &context)
{
    qreal widest = 0;
    for (const BlockPtr &child : m_children)
        widest = std::max(widest, child->naturalWidth(context));
    return widest;
}

// Flexible spaces measure 0 at first and then share what the others leave. In a height of 100 with
// 60 used, weights 1 and 3 get 10 and 30.
QList<QRectF> ColumnBlock::childRects(LayoutContext &context, const QRectF &rect)
{
    QList<qreal> widths;
    QList<qreal> heights;
    qreal used = 0;
    qreal weights = 0;
    for (const BlockPtr &child : m_children) {
        const qreal w = fittedWidth(context, *child, rect.width());
        widths.append(w);
        heights.append(child->height(context, w));
        used += heights.last();
        if (auto *flex = dynamic_cast<FlexSpaceBlock *>(child.get()))
            weights += flex->weight();
    }
    // When the children need more than the rectangle has, the spaces stay at 0 and the column runs
    // past the bottom edge.
    const qreal extra = std::max<qreal>(0, rect.height() - used);
    QList<QRectF> rects;
    qreal y = rect.top();
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        qreal h = heights[i];
        // The test on the sum avoids a division by zero when all weights are 0.
        if (auto *flex = dynamic_cast<FlexSpaceBlock *>(m_children[i].get()); flex && weights > 0)
            h += extra * flex->weight() / weights;
        rects.append(QRectF(alignedX(rect.left(), rect.width(), widths[i], m_align), y, widths[i], h));
        y += h;
    }
    return rects;
}

void ColumnBlock::paint(PaintContext &context, const QRectF &rect)
{
    const QList<QRectF> rects = childRects(context.layout(), rect);
    for (qsizetype i = 0; i < m_children.size(); ++i)
        m_children[i]->paint(context, rects[i]);
}

// Children are taken whole while they fit, and the first that does not is asked to split in the
// remaining room. With 100 available and children of 40, 40 and 50, the third is offered 20; if it
// refuses, it moves to the tail whole.
std::optional<Split> ColumnBlock::split(LayoutContext &context, qreal width, qreal available, SplitMode mode)
{
    QList<BlockPtr> head;
    qreal y = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        const BlockPtr &child = m_children[i];
        const qreal w = fittedWidth(context, *child, width);
        const qreal h = child->height(context, w);
        if (y + h <= available) {
            head.append(child);
            y += h;
            continue;
        }
        QList<BlockPtr> tail;
        if (std::optional<Split> parts = child->split(context, w, available - y, mode)) {
            head.append(parts->head);
            tail.append(parts->tail);
        } else {
            // Without this, the head would be an empty column and the caller would make no
            // progress.
            if (head.isEmpty())
                return std::nullopt;
            tail.append(child);
        }
        tail.append(m_children.mid(i + 1));
        return Split{std::make_shared<ColumnBlock>(head, m_align), std::make_shared<ColumnBlock>(tail, m_align)};
    }
    // Everything fitted, so there is nothing to divide.
    return std::nullopt;
}

RowBlock::RowBlock(QList<RowItem> items, MainAlign main, VAlign cross)
    : m_items(std::move(items)), m_main(main), m_cross(cross)
{
}

// Fixed items are served first, from left to right, and flexible ones share the rest. In a width
// of 300, a fixed item of 100 leaves 50 and 150 for flex 1 and 3.
QList<qreal> RowBlock::childWidths(LayoutContext &context, qreal width)
{
    QList<qreal> widths(m_items.size(), 0);
    qreal remaining = width;
    qreal flexTotal = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].flex > 0) {
            flexTotal += m_items[i].flex;
            continue;
        }
        // An item that wants more than is left is cut down to it: in a width of 300, natural
        // widths of 120 and 250 become 120 and 180, and a further fixed item gets 0.
        widths[i] = std::min(m_items[i].block->naturalWidth(context), std::max<qreal>(0, remaining));
        remaining -= widths[i];
    }
    if (flexTotal > 0) {
        const qreal share = std::max<qreal>(0, remaining);
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items[i].flex > 0)
                widths[i] = share * m_items[i].flex / flexTotal;
        }
    }
    return widths;
}

qreal RowBlock::height(LayoutContext &context, qreal width)
{
    const QList<qreal> widths = childWidths(context, width);
    qreal tallest = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        tallest = std::max(tallest, m_items[i].block->height(context, widths[i]));
    return tallest;
}

qreal RowBlock::naturalWidth(LayoutContext &context)
{
    // A row that places its children along the whole width takes all of it.
    if (m_main != MainAlign::Start)
        return kUnbounded;
    qreal total = 0;
    for (const RowItem &item : m_items) {
        if (item.flex > 0)
            return kUnbounded;
        const qreal w = item.block->naturalWidth(context);
        // Returned as it is, so that the marker is not added to other widths.
        if (w >= kUnbounded)
            return kUnbounded;
        total += w;
    }
    return total;
}

void RowBlock::paint(PaintContext &context, const QRectF &rect)
{
    LayoutContext &layout = context.layout();
    const QList<qreal> widths = childWidths(layout, rect.width());
    qreal used = 0;
    for (qreal w : widths)
        used += w;
    // Flexible items use up the remaining width, so the alignment below has an effect only in rows
    // without them.
    const qreal free = std::max<qreal>(0, rect.width() - used);
    qreal x = rect.left();
    qreal gap = 0;
    switch (m_main) {
    case MainAlign::Start:
        break;
    case MainAlign::Center:
        x += free / 2;
        break;
    case MainAlign::End:
        x += free;
        break;
    case MainAlign::SpaceBetween:
        // Three items with 60 free get gaps of 30. A single item stays at the left, which also
        // avoids dividing by zero.
        gap = m_items.size() > 1 ? free / (m_items.size() - 1) : 0;
        break;
    }
    // If the rectangle is shorter than the tallest item, items are aligned within the height the
    // row really needs.
    const qreal rowHeight = std::max(rect.height(), height(layout, rect.width()));
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const qreal h = m_items[i].block->height(layout, widths[i]);
        m_items[i].block->paint(context, QRectF(x, alignedY(rect.top(), rowHeight, h, m_cross), widths[i], h));
        x += widths[i] + gap;
    }
}

BlockPtr column(QList<BlockPtr> children, HAlign align)
{
    return std::make_shared<ColumnBlock>(std::move(children), align);
}

BlockPtr row(QList<RowItem> items, MainAlign main, VAlign cross)
{
    return std::make_shared<RowBlock>(std::move(items), main, cross);
}

BlockPtr centered(BlockPtr block)
{
    // Flex 0 keeps the block at its natural width, while the centred row itself asks for the whole
    // width and so has free room on both sides.
    return std::make_shared<RowBlock>(QList<RowItem>{{std::move(block), 0}}, MainAlign::Center);
}

} // namespace kelmor::pdf
