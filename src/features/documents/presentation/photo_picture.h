#pragma once

#include "features/documents/domain/child_records.h"

#include <QFuture>
#include <QImage>
#include <QString>
#include <QWidget>

namespace kelmor {

// Whether the photograph shows its annotated copy: the path is set and the file is there
// now (a copy removed from the disk falls back to the original).
bool isPhotoAnnotated(const DocumentPhoto &photo);
// The file a photograph shows: its annotated copy when it has one, else its original;
// empty when it has neither.
QString shownPhotoPath(const DocumentPhoto &photo);

// Decodes `path` off the event loop, upright and reduced while decoding so that neither
// side exceeds `maxSide`: a 50-megapixel photograph never lands whole in memory for a
// tile. A null image when the file is missing, declares too many pixels (nothing is
// decoded then) or does not decode whole.
QFuture<QImage> loadPhotoPicture(const QString &path, int maxSide);

// The message for a picked file refused because its header declares more pixels than
// kMaxImagePixels; it names the limit.
QString tooLargePictureText();

// How a picture fills its box: cover crops it to fill (tiles), contain fits it whole.
enum class PhotoFit { Cover, Contain };

// The stand-in for a picture that is missing or cannot be decoded: a broken-image icon
// above "Photo not found", centred; in cover mode on the highest surface container.
void paintMissingPhoto(QPainter &painter, const QRect &box, PhotoFit fit, const QWidget *themed);

// The target rectangle of an image of `size` drawn into `box` (cover: larger than the box
// and centred, to be clipped; contain: inside it and centred).
QRectF fittedPictureRect(const QSizeF &size, const QRectF &box, PhotoFit fit);

} // namespace kelmor
