#pragma once

#include "core/pdf/pdf_image_block.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>

#include <optional>

namespace kelmor::pdf {

// QPdfWriter encodes every image it is given anew as JPEG, one after the other while the
// pages are painted. Photographs that are JPEG already skip that: a tiny stand-in image
// is painted in their place (the page maps any image onto the same unit square), and the
// stand-in's image object in the written file is then replaced by the photograph's own
// JPEG bytes.
class JpegPassThrough {
public:
    // The stand-in painted for `image` (JPEG bytes); the same bytes give the same stand-in.
    QImage standIn(const PdfImage &image);
    bool isEmpty() const { return m_jpegs.isEmpty(); }

    // The file with every stand-in's image object replaced; none when the file is not
    // laid out as expected (then nothing may rely on the stand-ins).
    std::optional<QByteArray> apply(const QByteArray &pdf) const;

private:
    QList<PdfImage> m_jpegs;
    QList<QImage> m_standIns;
    QHash<const char *, int> m_indexByData;
};

} // namespace kelmor::pdf
