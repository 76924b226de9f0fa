/*
 * Collects strokes from mouse and pen events and paints them on a rounded box. Both inputs go
 * through beginStroke, extendStroke and endStroke, which share the stroke list and the m_drawing
 * flag. The widget and the stored image are drawn by the same function in logical pixels, so the
 * PNG shows what the pad shows, only at a higher resolution.
 */
#include "features/documents/presentation/widgets/signature_pad.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>

#include <cmath>

namespace kelmor {

namespace {

constexpr qreal kRadius = 8;
constexpr qreal kGuideInset = 32;
constexpr qreal kGuideBottom = 24;

void paintPad(QPainter &painter, const QList<SignatureStroke> &strokes, const QSizeF &size, const QColor &border)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    const AppColors colors = AppColors::of();
    painter.setPen(QPen(border, 1));
    painter.setBrush(colors.paper);
    painter.drawRoundedRect(box, kRadius, kRadius);

    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    // Set after the box is painted, so the border is drawn whole while strokes that run over the
    // edge are cut at it.
    painter.setClipPath(clip);
    QPen pen(colors.ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Starts at the second point, so a stroke of one point draws nothing, in agreement with
    // hasDrawnSignature.
    for (const SignatureStroke &stroke : strokes)
        for (qsizetype i = 1; i < stroke.size(); ++i)
            painter.drawLine(stroke.at(i - 1), stroke.at(i));

    QColor guide = colors.ink;
    guide.setAlphaF(0.26f);
    // Painted over the strokes. On a pad of 300 x 120 it is 236 px wide, from x 32, at y 95.
    painter.fillRect(QRectF(kGuideInset, size.height() - kGuideBottom - 1, size.width() - 2 * kGuideInset, 1), guide);
}

} // namespace

bool hasDrawnSignature(const QList<SignatureStroke> &strokes)
{
    return std::any_of(strokes.cbegin(), strokes.cend(), [](const SignatureStroke &s) { return s.size() >= 2; });
}

QImage renderSignature(const QList<SignatureStroke> &strokes, const QSizeF &size, const QColor &border,
                       qreal pixelRatio)
{
    // Rounded up so that no part of a pixel is lost: 100.5 px at ratio 3 gives 302.
    QImage image(int(std::ceil(size.width() * pixelRatio)), int(std::ceil(size.height() * pixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and those outside the rounded corners are not painted
    // later.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(pixelRatio, pixelRatio);
    paintPad(painter, strokes, size, border);
    painter.end();
    return image;
}

SignaturePad::SignaturePad(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignaturePad"));
    // The box leaves its corners unpainted, so Qt must draw the background behind them first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::CrossCursor);
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SignaturePad::clear()
{
    m_strokes.clear();
    // A drag still under way adds no more points after this; the next press starts afresh.
    m_drawing = false;
    update();
    Q_EMIT changed();
}

// A pad of 300 x 120 gives 900 x 360 pixels. The result is empty only when encoding fails; a pad
// without strokes still gives an image.
QByteArray SignaturePad::toPng() const
{
    const QImage image = renderSignature(m_strokes, QSizeF(size()), borderColor());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

void SignaturePad::beginStroke(const QPointF &point)
{
    m_strokes.append(SignatureStroke{point});
    m_drawing = true;
    update();
    Q_EMIT changed();
}

void SignaturePad::extendStroke(const QPointF &point)
{
    // Points without a stroke begun, or after its end, are dropped.
    if (m_drawing && !m_strokes.isEmpty())
        m_strokes.last().append(point);
    update();
    Q_EMIT changed();
}

void SignaturePad::endStroke()
{
    m_drawing = false;
}

QColor SignaturePad::borderColor() const
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    return scheme.outline.isValid() ? scheme.outline : scheme.onSurface;
}

void SignaturePad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPad(painter, m_strokes, QSizeF(size()), borderColor());
}

void SignaturePad::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class, which leaves the event for the parent.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    beginStroke(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent *event)
{
    // During a move button() names no button, so the held ones are read from buttons().
    if (event->buttons() & Qt::LeftButton)
        extendStroke(event->position());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endStroke();
}

void SignaturePad::tabletEvent(QTabletEvent *event)
{
    // Accepted, so no mouse event is made from the pen as well.
    event->accept();
    switch (event->type()) {
    case QEvent::TabletPress:
        beginStroke(event->position());
        break;
    case QEvent::TabletMove:
        // A hovering pen has no pressure and no open stroke, so it is passed over; a moment of
        // zero pressure within a stroke does not break the line.
        if (event->pressure() > 0 || m_drawing)
            extendStroke(event->position());
        break;
    case QEvent::TabletRelease:
        endStroke();
        break;
    default:
        break;
    }
}

} // namespace kelmor
