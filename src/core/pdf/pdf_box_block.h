#pragma once

#include "core/pdf/pdf_block.h"

namespace kelmor::pdf {

// A box around one child (or none): fixed or minimum size, inset, fill, frame, a rule
// along the bottom edge, and the child's alignment inside. The child takes its natural
// width, at most the inner width. Splits only when forced and when it has no fixed height.
class BoxBlock : public Block {
public:
    explicit BoxBlock(BlockPtr child = nullptr);

    BoxBlock &setWidth(qreal width);
    BoxBlock &setHeight(qreal height);
    BoxBlock &setMinHeight(qreal height);
    BoxBlock &setInset(QMarginsF inset);
    BoxBlock &setInset(qreal all) { return setInset(QMarginsF(all, all, all, all)); }
    BoxBlock &setFill(QColor fill);
    BoxBlock &setFrame(qreal width, QColor color);
    BoxBlock &setBottomRule(qreal width, QColor color);
    BoxBlock &setAlignment(HAlign horizontal, VAlign vertical);

    qreal height(LayoutContext &context, qreal width) override;
    qreal naturalWidth(LayoutContext &context) override;
    void paint(PaintContext &context, const QRectF &rect) override;
    std::optional<Split> split(LayoutContext &context, qreal width, qreal available, SplitMode mode) override;

private:
    std::shared_ptr<BoxBlock> withChild(BlockPtr child) const;
    qreal innerWidth(qreal width) const;

    BlockPtr m_child;
    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    qreal m_minHeight = 0;
    QMarginsF m_inset;
    QColor m_fill = Qt::transparent;
    qreal m_frameWidth = 0;
    QColor m_frameColor;
    qreal m_ruleWidth = 0;
    QColor m_ruleColor;
    HAlign m_hAlign = HAlign::Left;
    VAlign m_vAlign = VAlign::Top;
};

// Empty room: `height` high, `width` wide (0: no width of its own).
class SpaceBlock : public Block {
public:
    explicit SpaceBlock(qreal height, qreal width = 0) : m_height(height), m_width(width) {}
    qreal height(LayoutContext &, qreal) override { return m_height; }
    qreal naturalWidth(LayoutContext &) override { return m_width; }
    void paint(PaintContext &, const QRectF &) override {}

private:
    qreal m_height;
    qreal m_width;
};

// Room that takes a share of a single page's free height (in a page flow: nothing).
class FlexSpaceBlock : public Block {
public:
    explicit FlexSpaceBlock(qreal weight = 1) : m_weight(weight) {}
    qreal weight() const { return m_weight; }
    qreal height(LayoutContext &, qreal) override { return 0; }
    qreal naturalWidth(LayoutContext &) override { return 0; }
    void paint(PaintContext &, const QRectF &) override {}

private:
    qreal m_weight;
};

std::shared_ptr<BoxBlock> box(BlockPtr child = nullptr);
BlockPtr space(qreal height, qreal width = 0);
BlockPtr flexSpace(qreal weight = 1);

} // namespace kelmor::pdf
