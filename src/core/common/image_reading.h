#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QImageReader;

namespace kelmor {

// Qt refuses images above 128 MB of pixels unless told otherwise, which a phone's
// 48 or 50 megapixel photograph (8000 x 6000, 192 MB as 32-bit pixels) exceeds. This
// limit admits photographs of more than 100 megapixels.
inline constexpr int kImageAllocationLimitMb = 1024;

// The most pixels a picture's header may declare. A file of a few hundred bytes can claim
// 65000 x 65000; even a reduced decode of it costs seconds and hundreds of megabytes of
// grey, so such a picture is refused from its header, before any decode. The largest
// camera photographs (200-megapixel phone sensors, 150-megapixel medium format) stay
// below it, and a picture at the limit still decodes whole under kImageAllocationLimitMb.
inline constexpr int kMaxImageMegapixels = 250;
inline constexpr qint64 kMaxImagePixels = qint64(kMaxImageMegapixels) * 1'000'000;

// A picture refused because its header declares more than kMaxImagePixels.
class ImageTooLargeError : public std::runtime_error {
public:
    explicit ImageTooLargeError(QString path);
    QString path() const { return m_path; }

private:
    QString m_path;
};

// The largest size that fits a square of `maxSide` with the same proportions; a size
// that fits already is kept.
QSize fittedIntoSquare(const QSize &size, int maxSide);

// Whether the reader's header declares more than kMaxImagePixels. Reads the header alone;
// a header that does not read, or names no size, declares nothing too large. Every path
// that decodes a picture asks this first.
bool declaresTooManyPixels(QImageReader &reader);

// The size the picture shows once its orientation mark is applied, read from the header
// alone (nothing is decoded); invalid when the header does not read.
QSize uprightImageSize(QImageReader &reader);

struct ImageReadOptions {
    // Reduced while decoding so that neither side exceeds it (the JPEG decoder skips
    // most of the work); none keeps the full size.
    std::optional<int> maxSide;
    // Warnings of the decoder (a truncated or damaged file still gives a picture, grey
    // where data is missing) make the read fail.
    bool warningsFail = false;
};

// While alive, the warnings that image decoders on this thread report (a truncated or
// damaged file still gives a picture, grey where data is missing) are collected here
// instead of reaching the log. Collectors nest; the innermost one collects.
class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    bool any() const { return !m_warnings.isEmpty(); }

private:
    QStringList m_warnings;
    QStringList *m_outer = nullptr;
};

// Decodes the reader's picture with its orientation mark applied, under
// kImageAllocationLimitMb. A null image when its header declares too many pixels (then
// nothing is decoded) or it does not decode (or warned, when that counts as failure).
QImage readUprightImage(QImageReader &reader, const ImageReadOptions &options = {});

} // namespace kelmor
