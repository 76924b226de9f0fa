#include "features/documents/application/annotation_coordinate_mapper.h"

#include <algorithm>

namespace kelmor {

QRectF AnnotationCoordinateMapper::imageRect(const QSizeF &canvas, const QSizeF &image)
{
    if (canvas.width() <= 0 || canvas.height() <= 0 || image.width() <= 0 || image.height() <= 0)
        return QRectF();
    const double scale = canvas.width() / canvas.height() > image.width() / image.height()
                             ? canvas.height() / image.height()
                             : canvas.width() / image.width();
    const double width = image.width() * scale;
    const double height = image.height() * scale;
    return QRectF((canvas.width() - width) / 2, (canvas.height() - height) / 2, width, height);
}

AnnotationPoint AnnotationCoordinateMapper::toRelative(const QPointF &point, const QRectF &rect)
{
    if (rect.left() >= rect.right() || rect.top() >= rect.bottom())
        return {0, 0};
    return {std::clamp((point.x() - rect.left()) / (rect.right() - rect.left()), 0.0, 1.0),
            std::clamp((point.y() - rect.top()) / (rect.bottom() - rect.top()), 0.0, 1.0)};
}

QPointF AnnotationCoordinateMapper::toScreen(const AnnotationPoint &point, const QRectF &rect)
{
    return {rect.left() + point.x * (rect.right() - rect.left()), rect.top() + point.y * (rect.bottom() - rect.top())};
}

} // namespace kelmor
