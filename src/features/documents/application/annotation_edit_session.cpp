#include "features/documents/application/annotation_edit_session.h"

#include "features/documents/application/annotation_coordinate_mapper.h"

#include <cmath>

namespace kelmor {

const QList<AnnotationPaletteColor> &AnnotationEditSession::palette()
{
    static const QList<AnnotationPaletteColor> colors{
        {QStringLiteral("#FF0000"), QStringLiteral("red")},   {QStringLiteral("#FFFF00"), QStringLiteral("yellow")},
        {QStringLiteral("#00AA00"), QStringLiteral("green")}, {QStringLiteral("#0066FF"), QStringLiteral("blue")},
        {QStringLiteral("#000000"), QStringLiteral("black")}, {QStringLiteral("#FFFFFF"), QStringLiteral("white")},
    };
    return colors;
}

QString AnnotationEditSession::colorLabelKey(const QString &color)
{
    for (const AnnotationPaletteColor &entry : palette())
        if (entry.value == color)
            return entry.labelKey;
    return QStringLiteral("red");
}

AnnotationEditSession::AnnotationEditSession(QList<PhotoAnnotationElement> elements) : m_elements(std::move(elements))
{
}

double AnnotationEditSession::distance(const AnnotationPoint &a, const AnnotationPoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double AnnotationEditSession::distanceToLine(const AnnotationPoint &p, const AnnotationPoint &start,
                                             const AnnotationPoint &end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0)
        return distance(p, start);
    const double t = std::clamp(((p.x - start.x) * dx + (p.y - start.y) * dy) / lengthSquared, 0.0, 1.0);
    return distance(p, {start.x + t * dx, start.y + t * dy});
}

std::optional<AnnotationHit> AnnotationEditSession::hitTest(const AnnotationPoint &p) const
{
    for (int i = int(m_elements.size()) - 1; i >= 0; --i) {
        const PhotoAnnotationElement &e = m_elements.at(i);
        if (e.kind() == PhotoAnnotationTool::Rectangle) {
            const double right = e.x() + e.width();
            const double bottom = e.y() + e.height();
            if (std::abs(p.x - right) < kCornerZone && std::abs(p.y - bottom) < kCornerZone)
                return AnnotationHit{i, AnnotationDragMode::RectResize};
            if (p.x >= e.x() && p.x <= right && p.y >= e.y() && p.y <= bottom)
                return AnnotationHit{i, AnnotationDragMode::Move};
            continue;
        }
        if (distance(p, e.start()) < kEndZone)
            return AnnotationHit{i, AnnotationDragMode::ArrowStart};
        if (distance(p, e.end()) < kEndZone)
            return AnnotationHit{i, AnnotationDragMode::ArrowEnd};
        if (distanceToLine(p, e.start(), e.end()) < kLineZone)
            return AnnotationHit{i, AnnotationDragMode::Move};
    }
    return std::nullopt;
}

bool AnnotationEditSession::inside(const QPointF &position, const QRectF &imageRect)
{
    return !imageRect.isEmpty() && position.x() >= imageRect.left() && position.x() < imageRect.right() &&
           position.y() >= imageRect.top() && position.y() < imageRect.bottom();
}

void AnnotationEditSession::selectAt(const QPointF &position, const QRectF &imageRect)
{
    if (!inside(position, imageRect))
        return;
    const std::optional<AnnotationHit> hit = hitTest(AnnotationCoordinateMapper::toRelative(position, imageRect));
    m_selected = hit ? std::optional<int>(hit->index) : std::nullopt;
}

void AnnotationEditSession::panStart(const QPointF &position, const QRectF &imageRect)
{
    if (!inside(position, imageRect)) {
        m_dragMode = AnnotationDragMode::None;
        return;
    }
    const AnnotationPoint p = AnnotationCoordinateMapper::toRelative(position, imageRect);
    const std::optional<AnnotationHit> hit = hitTest(p);
    m_selected = hit ? std::optional<int>(hit->index) : std::nullopt;
    m_dragMode = hit ? hit->mode : AnnotationDragMode::None;
    m_lastDrag = p;
}

void AnnotationEditSession::panUpdate(const QPointF &position, const QRectF &imageRect)
{
    if (!m_selected || !m_lastDrag || m_dragMode == AnnotationDragMode::None)
        return;
    const AnnotationPoint p = AnnotationCoordinateMapper::toRelative(position, imageRect);
    const PhotoAnnotationElement &e = m_elements.at(*m_selected);
    switch (m_dragMode) {
    case AnnotationDragMode::Move:
        // From the previous update, not from the drag's start: a mark stopped at an edge
        // follows the pointer again from wherever the pointer then is.
        replaceSelected(e.moved(p.x - m_lastDrag->x, p.y - m_lastDrag->y));
        break;
    case AnnotationDragMode::ArrowStart:
        replaceSelected(e.copyWith(std::nullopt, p, std::nullopt, std::nullopt, std::nullopt));
        break;
    case AnnotationDragMode::ArrowEnd:
        replaceSelected(e.copyWith(std::nullopt, std::nullopt, p, std::nullopt, std::nullopt));
        break;
    case AnnotationDragMode::RectResize: {
        // A stored rectangle closer than the smallest side to an edge keeps that side:
        // the smallest side wins over the edge here, and the element's own limit then
        // holds it inside the picture.
        const double width = std::clamp(p.x - e.x(), kMinSide, std::max(kMinSide, 1 - e.x()));
        const double height = std::clamp(p.y - e.y(), kMinSide, std::max(kMinSide, 1 - e.y()));
        replaceSelected(e.copyWith(std::nullopt, std::nullopt, std::nullopt, width, height));
        break;
    }
    case AnnotationDragMode::None:
        break;
    }
    m_lastDrag = p;
    m_dirty = true;
}

void AnnotationEditSession::panEnd()
{
    m_lastDrag.reset();
    m_dragMode = AnnotationDragMode::None;
}

void AnnotationEditSession::addArrow()
{
    m_elements.append(PhotoAnnotationElement::arrow(m_color, {0.25, 0.35}, {0.65, 0.55}));
    m_selected = int(m_elements.size()) - 1;
    m_dirty = true;
}

void AnnotationEditSession::addRectangle()
{
    m_elements.append(PhotoAnnotationElement::rectangle(m_color, 0.25, 0.30, 0.45, 0.25));
    m_selected = int(m_elements.size()) - 1;
    m_dirty = true;
}

void AnnotationEditSession::setColor(const QString &color)
{
    m_color = color;
    if (m_selected) {
        replaceSelected(m_elements.at(*m_selected).copyWith(color, std::nullopt, std::nullopt, std::nullopt,
                                                            std::nullopt));
        m_dirty = true;
    }
}

void AnnotationEditSession::deleteSelected()
{
    if (!m_selected)
        return;
    m_elements.removeAt(*m_selected);
    if (m_elements.isEmpty())
        m_selected.reset();
    else
        m_selected = std::min(*m_selected, int(m_elements.size()) - 1);
    m_dirty = true;
}

void AnnotationEditSession::clear()
{
    m_elements.clear();
    m_selected.reset();
    panEnd();
    m_dirty = true;
}

bool AnnotationEditSession::selectNext(bool backwards)
{
    if (m_elements.isEmpty()) {
        m_selected.reset();
        return false;
    }
    const int count = int(m_elements.size());
    if (!m_selected) {
        m_selected = backwards ? count - 1 : 0;
        return true;
    }
    const int next = *m_selected + (backwards ? -1 : 1);
    if (next < 0 || next >= count) {
        m_selected.reset();
        return false;
    }
    m_selected = next;
    return true;
}

void AnnotationEditSession::nudgeSelected(double dx, double dy)
{
    if (!m_selected)
        return;
    replaceSelected(m_elements.at(*m_selected).moved(dx, dy));
    m_dirty = true;
}

void AnnotationEditSession::replaceSelected(const PhotoAnnotationElement &element)
{
    m_elements[*m_selected] = element;
}

} // namespace kelmor
