/*
 * Computes the geometry of a list card and paints it with a caller's painter, holding no state
 * between calls. The rectangles build on each other: cardRect() insets the row, contentRect()
 * insets the card, and the icon tile and texts are centred within the areas passed to them. Pen,
 * brush and font stay changed after a call, so each painting function sets those it needs before
 * it draws.
 */
#include "core/widgets/list_card_painting.h"

#include "core/theme/app_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelmor::ListCardPainting {

namespace {

QFont pixelFont(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// The half pixel puts a 1 px outline on whole pixels. A row of 400 x 80 at 0,0 with a side margin
// of 16 gives 16,4 and 368 x 72, then 16.5,4.5 and 367 x 71.
QRectF cardRect(const QRect &row, int sideMargin)
{
    return QRectF(row.adjusted(sideMargin, 4, -sideMargin, -4)).adjusted(0.5, 0.5, -0.5, -0.5);
}

void paintFrame(QPainter &painter, const QRectF &card, const AppTheme &theme, const QColor &accent, bool hovered,
                bool outlined)
{
    QPainterPath outline;
    outline.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(outline, theme.scheme.surface);
    if (hovered)
        painter.fillPath(outline, QColor(theme.scheme.onSurface.red(), theme.scheme.onSurface.green(),
                                         theme.scheme.onSurface.blue(), 14));

    // The accent bar follows the card's left corners.
    painter.save();
    // The whole outline is filled again, and the clip leaves only its left strip, so the bar gets
    // the rounded corners. The clip has to be gone before the outline is stroked.
    painter.setClipRect(QRectF(card.left(), card.top(), kBarWidth + 1, card.height()));
    painter.fillPath(outline, accent);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlined ? theme.scheme.primary : theme.colors.border, outlined ? 2 : 1));
    painter.drawPath(outline);
}

// Rounds the card outwards to whole pixels first: 16.5,4.5 and 367 x 71 becomes 16,4 and 368 x 72.
// With 17 off the left and 12 off the other sides, 33,16 and 339 x 48 remain.
QRect contentRect(const QRectF &card)
{
    return card.toAlignedRect().adjusted(1 + kBarWidth + kPadding, kPadding, -kPadding, -kPadding);
}

QRect paintIconTile(QPainter &painter, const QRect &content, const QColor &background, const QPixmap &icon)
{
    // QRect::center() rounds down for an even height, and the 1 makes up for it: content from 16
    // to 63 has its centre at 39, so the tile starts at 18 and leaves 2 pixels above and below.
    const QRect tile(content.left(), content.center().y() - kTileSize / 2 + 1, kTileSize, kTileSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(tile), 11, 11);
    // Measured in logical pixels, so a pixmap with a higher device pixel ratio is centred too.
    const QSizeF iconSize = icon.deviceIndependentSize();
    painter.drawPixmap(QPointF(tile.left() + (kTileSize - iconSize.width()) / 2,
                               tile.top() + (kTileSize - iconSize.height()) / 2),
                       icon);
    return tile;
}

QFont titleFont(const QFont &baseFont)
{
    return pixelFont(baseFont, 14, true);
}

// The gap of 2 must match the one in layoutTexts(), or the pair is no longer centred.
int textsHeight(const QFont &baseFont, bool withSubtitle)
{
    return QFontMetrics(titleFont(baseFont)).height() +
           (withSubtitle ? 2 + QFontMetrics(pixelFont(baseFont, 12, false)).height() : 0);
}

Texts layoutTexts(const QRect &area, const QFont &baseFont, const QString &title, const QString &subtitle)
{
    Texts texts{titleFont(baseFont), pixelFont(baseFont, 12, false), {}, {}, {}, {}};
    const QFontMetrics titleMetrics(texts.titleFont);
    const QFontMetrics subtitleMetrics(texts.subtitleFont);
    const int width = std::max(0, area.width());
    const int top = area.center().y() - textsHeight(baseFont, !subtitle.isEmpty()) / 2 + 1;
    texts.titleRect = QRect(area.left(), top, width, titleMetrics.height());
    texts.title = titleMetrics.elidedText(title, Qt::ElideRight, width);
    if (!subtitle.isEmpty()) {
        texts.subtitleRect = QRect(area.left(), top + titleMetrics.height() + 2, width, subtitleMetrics.height());
        texts.subtitle = subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width);
    }
    return texts;
}

void paintTexts(QPainter &painter, const Texts &texts, const AppTheme &theme)
{
    painter.setFont(texts.titleFont);
    painter.setPen(theme.scheme.onSurface);
    painter.drawText(texts.titleRect, Qt::AlignLeft | Qt::AlignVCenter, texts.title);
    if (!texts.subtitle.isEmpty()) {
        painter.setFont(texts.subtitleFont);
        painter.setPen(theme.scheme.onSurfaceVariant);
        painter.drawText(texts.subtitleRect, Qt::AlignLeft | Qt::AlignVCenter, texts.subtitle);
    }
}

void paintTexts(QPainter &painter, const QRect &area, const QFont &baseFont, const AppTheme &theme,
                const QString &title, const QString &subtitle)
{
    paintTexts(painter, layoutTexts(area, baseFont, title, subtitle), theme);
}

} // namespace kelmor::ListCardPainting
