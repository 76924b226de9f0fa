#pragma once

#include "core/widgets/app_icon.h"

#include <QColor>
#include <QWidget>

namespace kelmor {

// A square with rounded corners filled with one colour and an icon centred in another:
// the type tile of document headers and type choices, the status tile of block cards.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(int size, int cornerRadius, int iconSize, QWidget *parent = nullptr);

    void setIcon(const AppIcon &icon, bool filled = false);
    void setColors(const QColor &fill, const QColor &iconColor);
    QColor fillColor() const { return m_fill; }
    QColor iconColor() const { return m_iconColor; }
    bool iconFilled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    int m_iconSize;
    AppIcon m_icon;
    bool m_filled = false;
    QColor m_fill;
    QColor m_iconColor;
};

} // namespace kelmor
