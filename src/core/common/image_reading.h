#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QImageReader;

namespace kelmor {

// Qt refuses images above 128 MB of pixels unless told otherwise, which a phone's
// 48 or 50 megapixel photograph (8000 x 6000, 192 MB as 32-bit pixels) exceeds. This
// limit admits photographs of more than 100 megapixels.
inline constexpr int kImageAllocationLimitMb = 1024;

// The largest size that fits a square of `maxSide` with the same proportions; a size
// that fits already is kept.
QSize fittedIntoSquare(const QSize &size, int maxSide);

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
// kImageAllocationLimitMb. A null image when it does not decode (or warned, when that
// counts as failure).
QImage readUprightImage(QImageReader &reader, const ImageReadOptions &options = {});

} // namespace kelmor
