#include "core/widgets/tappable_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kelmor {

TappableFrame::TappableFrame(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_onTap(std::move(onTap))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TappableFrame::tap()
{
    if (isEnabled() && m_onTap)
        m_onTap();
}

void TappableFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TappableFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TappableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const bool inside = m_pressed && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (inside)
            tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace kelmor
