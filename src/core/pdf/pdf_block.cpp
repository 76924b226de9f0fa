/*
 * Holds what the blocks share: fonts and scale for measuring, drawing helpers for painting, and
 * the arithmetic that fits and aligns a child in its parent. Measuring goes through LayoutContext
 * and painting through PaintContext, which carries the same layout so that a block can measure
 * again while it paints. Coordinates are points.
 */
#include "core/pdf/pdf_block.h"

#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_jpeg_pass_through.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace kelmor::pdf {

// At 1200 dpi the scale is 1200 / 72, about 16.67 device units per point. The device is read here,
// so it must not be null.
LayoutContext::LayoutContext(QPaintDevice *device, FontSet fonts)
    : m_device(device), m_fonts(std::move(fonts)), m_scale(device->logicalDpiY() / 72.0)
{
}

QFont LayoutContext::font(const TextStyle &style) const
{
    QFont font(style.bold ? m_fonts.boldFamily : m_fonts.regularFamily);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Only the embedded faces: never a substitute from the system. No ligatures: a serial
    // number or VIN copied or searched in the PDF must hold the letters that were typed,
    // not one "ff" or "fi" glyph (Qt offers no way to drop ligatures and keep kerning).
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    return font;
}

void PaintContext::fillRect(const QRectF &rect, const QColor &color)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    m_painter.fillRect(rect, color);
}

void PaintContext::strokeRect(const QRectF &rect, qreal width, const QColor &color)
{
    // Qt draws a pen of width 0 as a one-pixel cosmetic line, so without this return "no frame"
    // would show as a hairline.
    if (width <= 0)
        return;
    m_painter.save();
    QPen pen(color, width);
    // Keeps the corners square; the default bevel join would cut them off.
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(rect);
    m_painter.restore();
}

void PaintContext::line(const QPointF &from, const QPointF &to, qreal width, const QColor &color)
{
    if (width <= 0)
        return;
    m_painter.save();
    QPen pen(color, width);
    // Ends the line exactly at its two points; the default square cap would lengthen it by half
    // the width at each end.
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(from, to);
    m_painter.restore();
}

void PaintContext::drawImage(const QRectF &target, const QImage &image)
{
    m_painter.drawImage(target, image);
}

void PaintContext::drawImage(const QRectF &target, const PdfImage &image)
{
    // The photograph is not decoded on this path. Without a pass-through, or for other formats,
    // the pixels are decoded and painted below.
    if (m_jpegs && image.isJpeg()) {
        m_painter.drawImage(target, m_jpegs->standIn(image));
        return;
    }
    const QImage decoded = image.decode();
    // An image that fails to decode leaves its place blank and the rest of the page is still
    // painted.
    if (!decoded.isNull())
        m_painter.drawImage(target, decoded);
}

// The default for blocks that cannot be cut, in either mode; a divisible block overrides it.
std::optional<Split> Block::split(LayoutContext &, qreal, qreal, SplitMode)
{
    return std::nullopt;
}

qreal fittedWidth(LayoutContext &context, Block &block, qreal available)
{
    return std::min(block.naturalWidth(context), available);
}

qreal alignedX(qreal left, qreal outer, qreal inner, HAlign align)
{
    switch (align) {
    case HAlign::Left:
        return left;
    // With left 10, outer 100 and inner 40, Center gives 40 and Right gives 70. An inner wider
    // than the outer sticks out evenly on both sides.
    case HAlign::Center:
        return left + (outer - inner) / 2;
    case HAlign::Right:
        return left + outer - inner;
    }
    return left;
}

qreal alignedY(qreal top, qreal outer, qreal inner, VAlign align)
{
    switch (align) {
    case VAlign::Top:
        return top;
    case VAlign::Center:
        return top + (outer - inner) / 2;
    case VAlign::Bottom:
        return top + outer - inner;
    }
    return top;
}

} // namespace kelmor::pdf
