#include "core/widgets/progress_ring.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace kelmor {

ProgressRing::ProgressRing(int diameter, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_strokeWidth(strokeWidth)
{
    setObjectName(QStringLiteral("ProgressRing"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer = new QTimer(this);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void ProgressRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressRing::paintArc(QPainter &painter, const QRectF &bounds, int angle, const QColor &color, qreal strokeWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = strokeWidth / 2 + 0.5;
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(bounds.adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
    painter.restore();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintArc(painter, QRectF(rect()), m_angle, m_color.isValid() ? m_color : palette().color(QPalette::Highlight),
             m_strokeWidth);
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

QWidget *progressPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new ProgressRing(40, 4, page), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace kelmor
