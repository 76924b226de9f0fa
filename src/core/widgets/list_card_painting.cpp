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
    painter.setClipRect(QRectF(card.left(), card.top(), kBarWidth + 1, card.height()));
    painter.fillPath(outline, accent);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlined ? theme.scheme.primary : theme.colors.border, outlined ? 2 : 1));
    painter.drawPath(outline);
}

QRect contentRect(const QRectF &card)
{
    return card.toAlignedRect().adjusted(1 + kBarWidth + kPadding, kPadding, -kPadding, -kPadding);
}

QRect paintIconTile(QPainter &painter, const QRect &content, const QColor &background, const QPixmap &icon)
{
    const QRect tile(content.left(), content.center().y() - kTileSize / 2 + 1, kTileSize, kTileSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(tile), 11, 11);
    const QSizeF iconSize = icon.deviceIndependentSize();
    painter.drawPixmap(QPointF(tile.left() + (kTileSize - iconSize.width()) / 2,
                               tile.top() + (kTileSize - iconSize.height()) / 2),
                       icon);
    return tile;
}

void paintTexts(QPainter &painter, const QRect &area, const QFont &baseFont, const AppTheme &theme,
                const QString &title, const QString &subtitle)
{
    const QFont titleFont = pixelFont(baseFont, 14, true);
    const QFont subtitleFont = pixelFont(baseFont, 12, false);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const int width = std::max(0, area.width());
    const int height = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const int top = area.center().y() - height / 2 + 1;
    painter.setFont(titleFont);
    painter.setPen(theme.scheme.onSurface);
    painter.drawText(QRect(area.left(), top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, width));
    if (!subtitle.isEmpty()) {
        painter.setFont(subtitleFont);
        painter.setPen(theme.scheme.onSurfaceVariant);
        painter.drawText(QRect(area.left(), top + titleMetrics.height() + 2, width, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle, Qt::ElideRight, width));
    }
}

} // namespace kelmor::ListCardPainting
