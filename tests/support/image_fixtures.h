#pragma once

// Picture files for the tests of image decoding: headers that claim a size their data
// does not hold, and a real photograph of a phone's 50-megapixel size.

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QRandomGenerator>
#include <QSize>

namespace kelmor::test {

// A JPEG whose header claims `size` and that holds no image data: the headers of a small
// picture with the size put into its frame header, cut after the scan header. Decoders
// still make a grey picture of it, warning that the data ended early.
inline QByteArray headerOnlyJpeg(const QSize &size)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG", 90);
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    if (frame < 0 || scan < 0)
        qFatal("unexpected JPEG layout");
    bytes[frame + 5] = char(size.height() >> 8);
    bytes[frame + 6] = char(size.height() & 0xFF);
    bytes[frame + 7] = char(size.width() >> 8);
    bytes[frame + 8] = char(size.width() & 0xFF);
    const int scanHeader = (uchar(bytes[scan + 2]) << 8) | uchar(bytes[scan + 3]);
    bytes.truncate(scan + 2 + scanHeader);
    return bytes.append("\xFF\xD9", 2);
}

inline quint32 pngCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    out.writeRawData(type.constData(), int(type.size()));
    out.writeRawData(data.constData(), int(data.size()));
    out << pngCrc32(type + data);
    return chunk;
}

// A PNG whose header (IHDR, its checksum right) announces `size`, with a few bytes of
// data that decode to nothing: what a decoder reads before it allocates anything.
inline QByteArray headerOnlyPng(const QSize &size)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out << quint32(size.width()) << quint32(size.height()) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
        << quint8(0);
    // The decoder reads the header chunks up to the first data chunk.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(16, '\0')) +
           pngChunk("IEND", {});
}

// A JPEG of `size` full of detail (seeded noise), so that decoding it costs what a
// photograph of that size costs.
inline QByteArray detailedJpeg(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The size of a common 50-megapixel phone sensor's photograph.
inline constexpr QSize kFiftyMegapixels(8160, 6120);

// A whole JPEG of kFiftyMegapixels: 200 MB of pixels once decoded. Made once per test
// program, as encoding it takes a while.
inline const QByteArray &fiftyMegapixelJpeg()
{
    static const QByteArray bytes = [] {
        QByteArray encoded;
        {
            QImage image(kFiftyMegapixels, QImage::Format_RGB32);
            image.fill(QColor(90, 140, 200));
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "JPEG", 85))
                qFatal("cannot encode the 50-megapixel photograph");
        }
        return encoded;
    }();
    return bytes;
}

} // namespace kelmor::test
