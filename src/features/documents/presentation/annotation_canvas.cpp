/*
 * Paints the picture with its marks and turns mouse and key input into calls on the shared
 * AnnotationEditSession, which holds the elements, the selection and the drag. The canvas itself
 * keeps only the picture, its size and whether loading has ended. Input handlers change the
 * session, then repaint and mostly emit edited, while paintEvent() reads the session afresh.
 * Painting and pointer input both take their rectangle from imageRect(), so a press is judged
 * against the place where the marks were drawn. The session is held by reference and must outlive
 * the canvas.
 */
#include "features/documents/presentation/annotation_canvas.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/application/annotation_coordinate_mapper.h"
#include "features/documents/application/annotation_render_service.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kelmor {

namespace {

void drawHandle(QPainter &painter, const QPointF &centre)
{
    const AppColors colors = AppColors::of();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.paper);
    painter.drawEllipse(centre, AnnotationCanvas::kHandleRadius, AnnotationCanvas::kHandleRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.ink, 2));
    painter.drawEllipse(centre, AnnotationCanvas::kHandleRadius, AnnotationCanvas::kHandleRadius);
}

// The mark as the rendered copy burns it, in the picture's own pixels, scaled down or
// up with the picture: the editor shows the thickness the copy will have.
void drawElement(QPainter &painter, const PhotoAnnotationElement &element, bool selected, const QRectF &imageRect,
                 const QSizeF &pictureSize)
{
    painter.save();
    // Maps picture pixels onto the widget: with a 4000 x 3000 picture shown at 800 x 600 the scale
    // is 0.2, so a point at pixel 2000 lands 400 right of the rectangle's left edge.
    painter.translate(imageRect.topLeft());
    painter.scale(imageRect.width() / pictureSize.width(), imageRect.height() / pictureSize.height());
    AnnotationRenderService::drawElement(painter, element, pictureSize.toSize());
    painter.restore();
    if (!selected)
        return;
    // Handles are drawn after the restore, in widget coordinates, so they keep their radius
    // whatever the picture's scale. An arrow gets one at each end.
    if (element.kind() == PhotoAnnotationTool::Arrow) {
        drawHandle(painter, AnnotationCoordinateMapper::toScreen(element.start(), imageRect));
        drawHandle(painter, AnnotationCoordinateMapper::toScreen(element.end(), imageRect));
        return;
    }
    // Other kinds have a single handle at the bottom right corner. Positions are fractions of the
    // picture: x 0.5 and width 0.25 in a rectangle with left 100 and width 800 give 100 + 0.75 *
    // 800 = 700.
    drawHandle(painter, QPointF(imageRect.left() + (element.x() + element.width()) * imageRect.width(),
                                imageRect.top() + (element.y() + element.height()) * imageRect.height()));
}

} // namespace

AnnotationCanvas::AnnotationCanvas(AnnotationEditSession &session, QSizeF pictureSize, QWidget *parent)
    : QWidget(parent), m_session(session), m_pictureSize(pictureSize)
{
    setObjectName(QStringLiteral("annotationCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 120);
}

void AnnotationCanvas::setPicture(QImage picture)
{
    m_picture = std::move(picture);
    // Set for a null image too, which lets paintEvent() tell a failed load from one still running.
    m_pictureSet = true;
    update();
}

QRectF AnnotationCanvas::imageRect() const
{
    // Computed on each call from the current widget size, so a resize leaves no stale rectangle
    // behind.
    return AnnotationCoordinateMapper::imageRect(QSizeF(size()), m_pictureSize);
}

QColor AnnotationCanvas::markColor(const QString &text)
{
    return AnnotationRenderService::color(text);
}

void AnnotationCanvas::paintMarks(QPainter &painter, const QList<PhotoAnnotationElement> &elements,
                                  std::optional<int> selected, const QRectF &imageRect, const QSizeF &pictureSize)
{
    // An empty rectangle has nowhere to draw, and a picture size below one pixel would spoil the
    // division in drawElement().
    if (imageRect.left() >= imageRect.right() || imageRect.top() >= imageRect.bottom() || pictureSize.width() < 1 ||
        pictureSize.height() < 1)
        return;
    painter.save();
    // The clip also cuts handles, so one on the picture's edge shows only its inner part.
    painter.setClipRect(imageRect);
    for (int i = 0; i < elements.size(); ++i)
        drawElement(painter, elements.at(i), selected == i, imageRect, pictureSize);
    painter.restore();
}

void AnnotationCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF image = imageRect();
    if (!m_picture.isNull()) {
        painter.drawImage(image, m_picture);
    } else if (m_pictureSet) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, AppLocalizations::text(QStringLiteral("photoNotFound")));
    }
    paintMarks(painter, m_session.elements(), m_session.selected(), image, m_pictureSize);
    if (hasFocus()) {
        painter.setPen(QPen(shownTheme(this).scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by one so that the two wide pen stays wholly inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void AnnotationCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QRectF image = imageRect();
    // Selection comes before the drag starts, and both use the same rectangle. A press on any spot
    // emits edited, even if the selection stays as it was.
    m_session.selectAt(event->position(), image);
    m_session.panStart(event->position(), image);
    update();
    emit edited();
}

void AnnotationCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Moves count only with the left button held and a drag under way in the session, so other
    // movement causes no repaint and no signal.
    if (!(event->buttons() & Qt::LeftButton) || m_session.dragMode() == AnnotationDragMode::None)
        return;
    m_session.panUpdate(event->position(), imageRect());
    update();
    emit edited();
}

void AnnotationCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_session.panEnd();
    QWidget::mouseReleaseEvent(event);
}

bool AnnotationCanvas::focusNextPrevChild(bool next)
{
    // Tab walks the marks first; past the last one it leaves the canvas.
    if (m_session.selectNext(!next)) {
        update();
        emit edited();
        return true;
    }
    // No further mark was selected, yet listeners are still told before the focus moves, so they
    // can read the selection the session is left with.
    update();
    emit edited();
    return QWidget::focusNextPrevChild(next);
}

void AnnotationCanvas::keyPressEvent(QKeyEvent *event)
{
    const double step = AnnotationEditSession::kNudgeStep * (event->modifiers() & Qt::ShiftModifier ? 5 : 1);
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_session.selected()) {
            m_session.deleteSelected();
            update();
            emit edited();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Alt or Control held, or with nothing selected, an arrow key falls through to
        // QWidget, which leaves it for the parent to handle.
        if (m_session.selected() && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            // One axis moves per key: Left gives (-step, 0), and Shift with Down gives (0, 5 *
            // kNudgeStep).
            const double dx = event->key() == Qt::Key_Left ? -step : event->key() == Qt::Key_Right ? step : 0;
            const double dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
            m_session.nudgeSelected(dx, dy);
            update();
            emit edited();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kelmor
