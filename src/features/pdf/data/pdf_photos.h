#pragma once

#include "core/pdf/pdf_image_block.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// One photograph ready for the PDF writer.
struct PdfPhoto {
    // The bytes to embed; null when the photograph is unavailable.
    pdf::PdfImage image;
    // At least as wide as high; also for an unavailable photograph and undecodable bytes.
    bool landscape = true;
    // The photo row's id when it is unavailable.
    std::optional<QString> missingPhotoId;
};

// One photo row to prepare: its id and the file the resolver chose (none: unavailable).
struct PdfPhotoSource {
    QString photoId;
    std::optional<QString> path;
};

// The longest side a photograph keeps in a PDF, and its JPEG quality there.
inline constexpr int kPdfPhotoMaxSide = 1600;
inline constexpr int kPdfPhotoJpegQuality = 75;

// The size a picture of `size` is reduced to: unchanged when its longer side is at most
// 1600, else both sides times 1600 / longer side, rounded half away from zero.
QSize downscaledSizeForPdf(const QSize &size);

// Decodes a photograph turned upright (EXIF) and reduced to at most 1600 pixels a side;
// a null image when no decoder reads it or its header declares too many pixels
// (kMaxImagePixels; nothing is decoded then).
QImage readUprightForPdf(const QByteArray &bytes);

// Reads, turns upright (EXIF), reduces and re-encodes one photograph. The decoder reduces
// while it decodes, so a large photograph is never held at full size. Bytes that no
// decoder reads are handed on unchanged when the writer can show them, else the photo is
// unavailable; so is a picture whose header declares too many pixels. Never throws.
PdfPhoto preparePdfPhoto(const PdfPhotoSource &source);

// All photographs of one generation, prepared on all cores, in the given order.
QCoro::Task<QList<PdfPhoto>> preparePdfPhotos(QList<PdfPhotoSource> sources);

} // namespace kelmor
