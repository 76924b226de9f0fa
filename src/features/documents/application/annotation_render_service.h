#pragma once

#include "features/documents/domain/photo_annotation_element.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

class QPainter;

namespace kelmor {

// Where an arrow lands on an image of a given pixel size.
struct ArrowStrokes {
    QPoint tail;
    QPoint tip;
    // The ends of the two head strokes that leave the tip backwards.
    QPoint headLeft;
    QPoint headRight;
    int thickness = 0;
};

// Draws annotation elements into a photograph and writes the result as a JPEG. The
// geometry always comes from the decoded picture (EXIF orientation applied), never from
// sizes stored elsewhere, so marks land where they were drawn.
class AnnotationRenderService {
public:
    static constexpr int kJpegQuality = 92;

    // Decodes the source, draws the elements in order (later over earlier) and writes
    // the target (folder created), answering its path. Throws PhotoArgumentError
    // (`sourcePath`) "Photo not found" / "Invalid image", std::runtime_error when the
    // target cannot be written.
    QCoro::Task<QString> renderToFile(QList<PhotoAnnotationElement> elements, QString sourcePath,
                                      QString targetPath) const;

    static void drawElement(QImage &image, const PhotoAnnotationElement &element);
    // The same strokes through any painter whose coordinates are the pixels of an image
    // of `imageSize` (the editor scales its painter so that they are).
    static void drawElement(QPainter &painter, const PhotoAnnotationElement &element, const QSize &imageSize);
    // Stroke width rounded, at least 3, at most 24 pixels.
    static int thickness(double strokeWidth);
    // A fraction point on an image of `size`: rnd(f * (side - 1)).
    static QPoint pixel(double fx, double fy, const QSize &size);
    static ArrowStrokes arrowStrokes(const PhotoAnnotationElement &arrow, const QSize &size);
    // "#RRGGBB" (the "#" optional); anything unreadable is pure red. Always opaque.
    static QColor color(const QString &text);
};

} // namespace kelmor
