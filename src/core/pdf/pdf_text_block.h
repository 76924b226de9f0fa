#pragma once

#include "core/pdf/pdf_block.h"

#include <QTextLayout>

#include <memory>

namespace kelmor::pdf {

// A paragraph in one style, wrapped at word boundaries (anywhere inside a word longer
// than the line). A line break in the text ("\n", "\r\n") starts a new line; an empty
// text is one empty line high. Splits between lines.
class TextBlock : public Block {
public:
    explicit TextBlock(QString text, TextStyle style = {}, HAlign align = HAlign::Left);

    const QString &text() const { return m_text; }
    const TextStyle &style() const { return m_style; }

    qreal height(LayoutContext &context, qreal width) override;
    qreal naturalWidth(LayoutContext &context) override;
    void paint(PaintContext &context, const QRectF &rect) override;
    std::optional<Split> split(LayoutContext &context, qreal width, qreal available, SplitMode mode) override;

    // The number of lines at `width`.
    int lineCount(LayoutContext &context, qreal width);

private:
    QTextLayout &layoutFor(LayoutContext &context, qreal width);

    QString m_text;
    TextStyle m_style;
    HAlign m_align;
    std::unique_ptr<QTextLayout> m_layout;
    qreal m_layoutWidth = -1;
    qreal m_height = 0;
    std::optional<qreal> m_naturalWidth;
};

BlockPtr text(QString text, TextStyle style = {}, HAlign align = HAlign::Left);

} // namespace kelmor::pdf
