#include "core/widgets/busy_button.h"

#include "core/widgets/app_list_card.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/tappable_frame.h"

#include <QPainter>
#include <QTimer>

#include <utility>

namespace kelmor {

namespace {

constexpr int kRingSize = 20;
constexpr qreal kRingStroke = 2;

// The nearest container around `button` that takes the focus and does nothing on Return
// or Space (a card would open): the screen's scroll area, the router.
QWidget *focusHolder(const QWidget *button)
{
    for (QWidget *w = button->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        const bool tappable = qobject_cast<QAbstractButton *>(w) || qobject_cast<TappableFrame *>(w) ||
                              qobject_cast<AppListCard *>(w);
        if (!tappable && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

} // namespace

BusyButton::BusyButton(QWidget *parent) : ElidedButton(QString(), parent)
{
    setIconSize(QSize(kRingSize, kRingSize));
    m_timer = new QTimer(this);
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, [this] {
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
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // A focused widget that is disabled hands its focus to the next one in the chain,
        // where a second Return would press whatever stands there (a delete, another card).
        // The focus waits on the nearest container that takes it, so Esc still reaches the
        // screens' back, and comes back to the button after the work.
        m_focusHolder = nullptr;
        if (hasFocus()) {
            m_focusHolder = focusHolder(this);
            if (m_focusHolder)
                m_focusHolder->setFocus(Qt::OtherFocusReason);
            else
                clearFocus();
            m_focusWhenIdle = true;
        }
        setEnabled(false);
    } else {
        setEnabled(true);
        // Unless the user went on elsewhere or the screen is gone.
        const QWidget *focused = window()->focusWidget();
        if (std::exchange(m_focusWhenIdle, false) && isVisible() && (!focused || focused == m_focusHolder))
            setFocus(Qt::OtherFocusReason);
        m_focusHolder = nullptr;
    }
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
    QPixmap frame(QSize(kRingSize, kRingSize) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    ProgressRing::paintArc(painter, QRectF(0, 0, kRingSize, kRingSize), m_angle,
                           palette().color(QPalette::Disabled, QPalette::ButtonText), kRingStroke);
    painter.end();
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}

} // namespace kelmor
