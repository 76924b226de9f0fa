#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QTimer;

namespace kelmor {

// A spinning arc that says "working" without a fraction. It turns only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 20, qreal strokeWidth = 2, QWidget *parent = nullptr);

    // The arc's colour; without one the palette's highlight colour.
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // Draws the arc inside `bounds`, turned by `angle` degrees clockwise.
    static void paintArc(QPainter &painter, const QRectF &bounds, int angle, const QColor &color, qreal strokeWidth);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_strokeWidth;
    QColor m_color;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};

// A page with a 40-pixel ring in its middle, for a screen whose data is still being read.
QWidget *progressPage(QWidget *parent);

} // namespace kelmor
