#pragma once

#include "features/documents/domain/photo_annotation_element.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kelmor {

// Maps between points on the editing canvas (logical pixels) and fractions of an image
// that is fitted whole and centred in the canvas.
class AnnotationCoordinateMapper {
public:
    // The image's rectangle on the canvas; empty at the origin when a side is 0 or less.
    static QRectF imageRect(const QSizeF &canvas, const QSizeF &image);
    // Points outside the image snap to its edge; an empty rectangle gives (0, 0).
    static AnnotationPoint toRelative(const QPointF &point, const QRectF &imageRect);
    // Not clamped.
    static QPointF toScreen(const AnnotationPoint &point, const QRectF &imageRect);
};

} // namespace kelmor
