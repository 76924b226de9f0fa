/*
 * Shows one picture fitted into the widget and lets mouse, wheel and keys zoom and move it. The
 * state is m_zoom, a factor on the fitted size where 1 shows the whole picture, and m_offset, the
 * distance from the widget's centre to the picture's. setZoom and panBy change them and then call
 * keepInside to bound the offset; pictureRect turns both into the rectangle that paintEvent draws.
 */
#include "features/documents/presentation/photo_zoom_view.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/presentation/photo_picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kelmor {

namespace {

// Factor for one wheel notch or one key press; zooming in and out by the same number of steps
// cancels out, unless a limit is met.
constexpr qreal kWheelStep = 1.25;
constexpr qreal kDoubleClickZoom = 2.5;
constexpr qreal kKeyPan = 48;

} // namespace

PhotoZoomView::PhotoZoomView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photoZoomView"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(120, 120);
}

void PhotoZoomView::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    // Zoom and offset belonged to the previous picture's size, so both start over.
    fit();
}

void PhotoZoomView::fit()
{
    m_zoom = 1.0;
    m_offset = {};
    update();
}

QRectF PhotoZoomView::pictureRect() const
{
    const QRectF fitted = fittedPictureRect(m_picture.size(), rect(), PhotoFit::Contain);
    if (fitted.isEmpty())
        return {};
    const QSizeF size = fitted.size() * m_zoom;
    const QPointF centre = QRectF(rect()).center() + m_offset;
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

void PhotoZoomView::setZoom(qreal zoom, const QPointF &anchor)
{
    const qreal next = std::clamp(zoom, 1.0, kMaxZoom);
    if (qFuzzyCompare(next, m_zoom))
        return;
    // The point under the anchor stays under it.
    const QPointF centre = QRectF(rect()).center() + m_offset;
    const QPointF fromCentre = anchor - centre;
    // With the anchor 100 right of the picture's centre and the zoom going from 1 to 1.25, that
    // point would move to 125, so the offset shifts by -25. This needs the old m_zoom and has to
    // come before the assignment.
    m_offset += fromCentre - fromCentre * (next / m_zoom);
    m_zoom = next;
    // The bounds win over the anchor: near an edge the point may slip from under it.
    keepInside();
    update();
}

void PhotoZoomView::panBy(const QPointF &delta)
{
    m_offset += delta;
    keepInside();
    update();
}

// A zoomed picture may not leave a gap on a side it covers; a side it does not cover
// keeps it centred.
void PhotoZoomView::keepInside()
{
    const QRectF fitted = fittedPictureRect(m_picture.size(), rect(), PhotoFit::Contain);
    const QSizeF size = fitted.size() * m_zoom;
    // Half of what sticks out: a picture 600 wide in a widget 400 wide may shift by 100 either
    // way. One that does not stick out gets 0, which centres it.
    const qreal slackX = std::max(0.0, (size.width() - width()) / 2);
    const qreal slackY = std::max(0.0, (size.height() - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -slackX, slackX));
    m_offset.setY(std::clamp(m_offset.y(), -slackY, slackY));
}

void PhotoZoomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull()) {
        paintMissingPhoto(painter, rect(), PhotoFit::Contain, this);
    } else {
        painter.drawImage(pictureRect(), m_picture);
    }
    if (hasFocus()) {
        painter.setPen(QPen(shownTheme(this).scheme.primary, 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PhotoZoomView::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120 units. Finer devices send parts of it: 60 gives half a step, a factor
    // of about 1.118, and two of those make one full step.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    setZoom(m_zoom * std::pow(kWheelStep, steps), event->position());
    event->accept();
}

void PhotoZoomView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_lastDrag = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    QWidget::mousePressEvent(event);
}

void PhotoZoomView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        panBy(event->position() - m_lastDrag);
        // Follows the pointer even when keepInside held the picture back, so reversing the drag
        // moves it at once.
        m_lastDrag = event->position();
    }
}

void PhotoZoomView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    unsetCursor();
    QWidget::mouseReleaseEvent(event);
}

void PhotoZoomView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Any zoom above the fitted size goes back to it; from there the picture grows around the
    // clicked point.
    if (m_zoom > 1.0)
        fit();
    else
        setZoom(kDoubleClickZoom, event->position());
}

void PhotoZoomView::keyPressEvent(QKeyEvent *event)
{
    const QPointF centre = QRectF(rect()).center();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setZoom(m_zoom * kWheelStep, centre);
        return;
    case Qt::Key_Minus:
        setZoom(m_zoom / kWheelStep, centre);
        return;
    case Qt::Key_0:
        fit();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // At the fitted size there is nothing to pan, so the arrow keys go on to the base class,
        // which leaves them to the parent.
        if (event->modifiers() == Qt::NoModifier && m_zoom > 1.0) {
            // Left moves the picture to the right, which brings its left part into view; the other
            // arrows work likewise.
            const qreal dx = event->key() == Qt::Key_Left ? kKeyPan : event->key() == Qt::Key_Right ? -kKeyPan : 0;
            const qreal dy = event->key() == Qt::Key_Up ? kKeyPan : event->key() == Qt::Key_Down ? -kKeyPan : 0;
            panBy({dx, dy});
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PhotoZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bounds depend on the widget's size, so an offset that was valid before may now leave a
    // gap. The zoom factor stays.
    keepInside();
}

} // namespace kelmor
