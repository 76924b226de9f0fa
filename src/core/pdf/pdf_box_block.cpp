/*
 * Wraps an optional child in a box with insets, fill, frame and bottom rule. The setters return
 * the box itself so that calls can be chained. Measuring and painting derive the child's width in
 * the same way, from the box width less the insets, so the child is painted at the width it was
 * measured with. A forced split cuts the child and wraps both parts in copies of the box.
 */
#include "core/pdf/pdf_box_block.h"

#include <algorithm>

namespace kelmor::pdf {

BoxBlock::BoxBlock(BlockPtr child) : m_child(std::move(child)) {}

BoxBlock &BoxBlock::setWidth(qreal width)
{
    m_width = width;
    return *this;
}

BoxBlock &BoxBlock::setHeight(qreal height)
{
    m_height = height;
    return *this;
}

BoxBlock &BoxBlock::setMinHeight(qreal height)
{
    m_minHeight = height;
    return *this;
}

BoxBlock &BoxBlock::setInset(QMarginsF inset)
{
    m_inset = inset;
    return *this;
}

BoxBlock &BoxBlock::setFill(QColor fill)
{
    m_fill = fill;
    return *this;
}

BoxBlock &BoxBlock::setFrame(qreal width, QColor color)
{
    m_frameWidth = width;
    m_frameColor = color;
    return *this;
}

BoxBlock &BoxBlock::setBottomRule(qreal width, QColor color)
{
    m_ruleWidth = width;
    m_ruleColor = color;
    return *this;
}

BoxBlock &BoxBlock::setAlignment(HAlign horizontal, VAlign vertical)
{
    m_hAlign = horizontal;
    m_vAlign = vertical;
    return *this;
}

qreal BoxBlock::innerWidth(qreal width) const
{
    // A set width is still capped by the width given: set 120 with 200 given and insets of 10 on
    // each side leaves 100 for the child.
    const qreal outer = m_width ? std::min(*m_width, width) : width;
    return std::max<qreal>(0, outer - m_inset.left() - m_inset.right());
}

qreal BoxBlock::height(LayoutContext &context, qreal width)
{
    // A fixed height wins over the minimum and the content; the child is not even measured, and a
    // taller one overflows.
    if (m_height)
        return *m_height;
    qreal content = 0;
    if (m_child) {
        const qreal inner = innerWidth(width);
        content = m_child->height(context, fittedWidth(context, *m_child, inner));
    }
    // The minimum covers the insets too: content 30 with insets 5 and 5 makes 40, which a minimum
    // of 50 raises to 50.
    return std::max(m_minHeight, content + m_inset.top() + m_inset.bottom());
}

qreal BoxBlock::naturalWidth(LayoutContext &context)
{
    if (m_width)
        return *m_width;
    if (!m_child)
        return m_inset.left() + m_inset.right();
    const qreal child = m_child->naturalWidth(context);
    // kUnbounded is passed on unchanged, without the insets, so that it stays the exact marker for
    // "as wide as given".
    return child >= kUnbounded ? kUnbounded : child + m_inset.left() + m_inset.right();
}

void BoxBlock::paint(PaintContext &context, const QRectF &rect)
{
    const qreal outerWidth = m_width ? std::min(*m_width, rect.width()) : rect.width();
    // Without a fixed height the box fills a taller rect, such as a stretched cell, but never
    // shrinks below its measured height.
    const qreal outerHeight = m_height ? *m_height : std::max(rect.height(), height(context.layout(), rect.width()));
    const QRectF outer(rect.left(), rect.top(), outerWidth, outerHeight);
    context.fillRect(outer, m_fill);
    if (m_child) {
        const QRectF inner = outer.marginsRemoved(m_inset);
        // Insets larger than the box make the inner width negative, hence the floor at zero, as in
        // innerWidth().
        const qreal childWidth = fittedWidth(context.layout(), *m_child, std::max<qreal>(0, inner.width()));
        const qreal childHeight = m_child->height(context.layout(), childWidth);
        const qreal x = alignedX(inner.left(), inner.width(), childWidth, m_hAlign);
        const qreal y = alignedY(inner.top(), inner.height(), childHeight, m_vAlign);
        m_child->paint(context, QRectF(x, y, childWidth, childHeight));
    }
    // A stroke is centred on its path, so the path moves in by half the width: a frame of 2 on a
    // box 100 wide runs from 1 to 99 and stays inside. It is drawn after the child and so lies
    // over it.
    if (m_frameWidth > 0)
        context.strokeRect(outer.adjusted(m_frameWidth / 2, m_frameWidth / 2, -m_frameWidth / 2, -m_frameWidth / 2),
                           m_frameWidth, m_frameColor);
    if (m_ruleWidth > 0) {
        const qreal y = outer.bottom() - m_ruleWidth / 2;
        context.line(QPointF(outer.left(), y), QPointF(outer.right(), y), m_ruleWidth, m_ruleColor);
    }
}

std::shared_ptr<BoxBlock> BoxBlock::withChild(BlockPtr child) const
{
    // Copies the settings and swaps the child in the copy alone, so this box stays usable as it
    // was.
    auto copy = std::make_shared<BoxBlock>(*this);
    copy->m_child = std::move(child);
    return copy;
}

std::optional<Split> BoxBlock::split(LayoutContext &context, qreal width, qreal available, SplitMode mode)
{
    // In Flow mode the box moves to the next page whole.
    if (mode != SplitMode::Forced || m_height || !m_child)
        return std::nullopt;
    const qreal inner = innerWidth(width);
    const qreal childWidth = fittedWidth(context, *m_child, inner);
    // Both insets are kept back for the head: 300 available with insets of 10 and 10 leaves 280
    // for the child.
    const qreal room = available - m_inset.top() - m_inset.bottom();
    if (room <= 0)
        return std::nullopt;
    std::optional<Split> parts = m_child->split(context, childWidth, room, mode);
    if (!parts)
        return std::nullopt;
    auto head = withChild(parts->head);
    // A minimum of 400 kept on the head would make it taller than the 300 it was cut for; on the
    // tail it would add empty space.
    head->m_minHeight = 0;
    auto tail = withChild(parts->tail);
    tail->m_minHeight = 0;
    return Split{head, tail};
}

std::shared_ptr<BoxBlock> box(BlockPtr child)
{
    return std::make_shared<BoxBlock>(std::move(child));
}

BlockPtr space(qreal height, qreal width)
{
    return std::make_shared<SpaceBlock>(height, width);
}

BlockPtr flexSpace(qreal weight)
{
    return std::make_shared<FlexSpaceBlock>(weight);
}

} // namespace kelmor::pdf
