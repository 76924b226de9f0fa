/*
 * Paints a rounded square with an icon in its centre. The setters store their values and ask for a
 * repaint; paintEvent() does all the drawing from them.
 */
#include "features/documents/presentation/widgets/icon_tile.h"

#include <QPainter>

namespace kelmor {

IconTile::IconTile(int size, int cornerRadius, int iconSize, QWidget *parent)
    : QWidget(parent), m_radius(cornerRadius), m_iconSize(iconSize)
{
    setFixedSize(size, size);
}

void IconTile::setIcon(const AppIcon &icon, bool filled)
{
    m_icon = icon;
    m_filled = filled;
    update();
}

void IconTile::setColors(const QColor &fill, const QColor &iconColor)
{
    m_fill = fill;
    m_iconColor = iconColor;
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    // Passing the screen's pixel ratio keeps the icon sharp on high density displays.
    const QPixmap icon = m_icon.pixmap(m_iconSize, m_iconColor, m_filled, devicePixelRatioF());
    // A tile of 44 with an icon of 24 puts it at 10, 10.
    painter.drawPixmap((width() - m_iconSize) / 2, (height() - m_iconSize) / 2, icon);
}

} // namespace kelmor
