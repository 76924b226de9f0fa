/*
 * Wraps, measures, paints and splits a paragraph with QTextLayout. The layout works in units
 * multiplied by the context's scale, while widths and heights passed in and out are unscaled, so
 * each method converts at its edges. Height, line count, painting and splitting all share one kept
 * layout, rebuilt when the width changes; the natural width comes from a separate unwrapped
 * layout.
 */
#include "core/pdf/pdf_text_block.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace kelmor::pdf {
namespace {

// Texts laid out at their own natural width must not wrap on a rounding difference.
constexpr qreal kWidthSlack = 0.01;

QString normalizedText(QString text)
{
    // The pair must go first, or "\r\n" would turn into two separators and show an empty line.
    // QTextLayout breaks lines at the separator, not at "\n".
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

Qt::Alignment qtAlignment(HAlign align)
{
    switch (align) {
    case HAlign::Left:
        return Qt::AlignLeft;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

} // namespace

TextBlock::TextBlock(QString text, TextStyle style, HAlign align)
    : m_text(normalizedText(std::move(text))), m_style(style), m_align(align)
{
}

QTextLayout &TextBlock::layoutFor(LayoutContext &context, qreal width)
{
    if (m_layout && m_layoutWidth == width)
        return *m_layout;
    m_layout = std::make_unique<QTextLayout>(m_text, context.font(m_style), context.device());
    QTextOption option(qtAlignment(m_align));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Set here and in naturalWidth alike, so that wrapping and the natural width measure glyphs
    // the same way.
    option.setUseDesignMetrics(true);
    m_layout->setTextOption(option);
    const qreal lineWidth = (width + kWidthSlack) * context.scale();
    qreal y = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // The width decides where this line ends, so it must be set before the height is read or
        // the next line is created.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_layoutWidth = width;
    m_height = y / context.scale();
    return *m_layout;
}

qreal TextBlock::height(LayoutContext &context, qreal width)
{
    layoutFor(context, width);
    return m_height;
}

int TextBlock::lineCount(LayoutContext &context, qreal width)
{
    return layoutFor(context, width).lineCount();
}

qreal TextBlock::naturalWidth(LayoutContext &context)
{
    if (!m_naturalWidth) {
        QTextLayout layout(m_text, context.font(m_style), context.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        qreal widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        // Rounds up to a hundredth, so the result is never narrower than the text: 12.341 becomes
        // 12.35.
        m_naturalWidth = std::ceil(widest / context.scale() * 100) / 100;
    }
    return *m_naturalWidth;
}

void TextBlock::paint(PaintContext &context, const QRectF &rect)
{
    QTextLayout &layout = layoutFor(context.layout(), rect.width());
    QPainter &painter = context.painter();
    painter.save();
    const qreal scale = context.layout().scale();
    // Shrinks the scaled layout back to page size. At scale 4, a left edge of 30 is drawn at 120,
    // which lands on 30 again.
    painter.scale(1 / scale, 1 / scale);
    painter.setPen(m_style.color);
    layout.draw(&painter, QPointF(rect.left() * scale, rect.top() * scale));
    painter.restore();
}

std::optional<Split> TextBlock::split(LayoutContext &context, qreal width, qreal available, SplitMode)
{
    QTextLayout &layout = layoutFor(context, width);
    const qreal limit = available * context.scale();
    int fitting = 0;
    while (fitting < layout.lineCount()) {
        const QTextLine line = layout.lineAt(fitting);
        if (line.y() + line.height() > limit)
            break;
        ++fitting;
    }
    // Both parts must hold at least one line; otherwise there is no split.
    if (fitting == 0 || fitting == layout.lineCount())
        return std::nullopt;
    // The first line that does not fit starts the tail. For "ab", a separator and "cd", the cut is
    // at 3, and the head loses its separator, which would otherwise add an empty line.
    const int cut = layout.lineAt(fitting).textStart();
    QString head = m_text.left(cut);
    // The break after a hard line break belongs to neither part.
    if (head.endsWith(QChar::LineSeparator))
        head.chop(1);
    return Split{std::make_shared<TextBlock>(head, m_style, m_align),
                 std::make_shared<TextBlock>(m_text.mid(cut), m_style, m_align)};
}

BlockPtr text(QString value, TextStyle style, HAlign align)
{
    return std::make_shared<TextBlock>(std::move(value), style, align);
}

} // namespace kelmor::pdf
