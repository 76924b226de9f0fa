/*
 * Switches a button between its idle content and a turning ring with the busy text. The setters
 * store their values and call showContent, which chooses by m_busy, so idle content set during
 * work appears once the work ends. While busy, a timer turns the ring by replacing the icon.
 */
#include "core/widgets/busy_button.h"

#include "core/widgets/progress_ring.h"
#include "core/widgets/work_focus.h"

#include <QPainter>
#include <QTimer>

namespace kelmor {

namespace {

constexpr int kRingSize = 20;
constexpr qreal kRingStroke = 2;

} // namespace

BusyButton::BusyButton(QWidget *parent) : ElidedButton(QString(), parent)
{
    setIconSize(QSize(kRingSize, kRingSize));
    m_timer = new QTimer(this);
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 steps of 12 degrees at 33 ms make a turn in about a second.
        m_angle = (m_angle + 12) % 360;
        paintRingFrame();
    });
}

void BusyButton::setIdleContent(const QString &text, const QIcon &icon)
{
    m_idleText = text;
    m_idleIcon = icon;
    showContent();
}

void BusyButton::setBusyText(const QString &text)
{
    m_busyText = text;
    showContent();
}

void BusyButton::setBusy(bool busy)
{
    // A repeated state emits no signal.
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabledDuringWork(this, !busy);
    showContent();
    Q_EMIT busyChanged(busy);
}

void BusyButton::showContent()
{
    // The icon first: the room the label has depends on it.
    if (m_busy) {
        paintRingFrame();
        setLabel(m_busyText);
        m_timer->start();
    } else {
        m_timer->stop();
        setIcon(m_idleIcon);
        setLabel(m_idleText);
    }
    setAccessibleName(label());
}

void BusyButton::paintRingFrame()
{
    const qreal ratio = devicePixelRatioF();
    // At ratio 2 this is 40 device pixels for 20 logical ones.
    QPixmap frame(QSize(kRingSize, kRingSize) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    ProgressRing::paintArc(painter, QRectF(0, 0, kRingSize, kRingSize), m_angle,
                           palette().color(QPalette::Disabled, QPalette::ButtonText), kRingStroke);
    painter.end();
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    // The busy button is disabled; without this pixmap Qt would derive a greyed one from the
    // normal frame.
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}

} // namespace kelmor
