#pragma once

// Small helpers shared by the tests of defects, stages, signatures, photos and annotations.

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "support/await_task.h"
#include "support/image_fixtures.h"
#include "support/stepping_clock.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <memory>

namespace kelmor::phototest {

// A clock that moves one millisecond per reading, so every stored time is distinct.
inline QVariant scalar(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    return test::await(db.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
}

inline void exec(AppDatabase &db, const QString &sql, const SqlParams &params = {})
{
    test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
}

inline QString documentUpdatedAt(AppDatabase &db, const QString &id)
{
    return scalar(db, "SELECT updated_at FROM documents WHERE id = ?", {id}).toString();
}

inline qint64 outboxCount(AppDatabase &db, const QString &table)
{
    return scalar(db, "SELECT COUNT(*) FROM sync_outbox WHERE entity_table = ?", {table}).toLongLong();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file");
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QByteArray jpegBytes(const QSize &size, const QColor &fill = Qt::white, int quality = 90)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A JPEG with an EXIF orientation tag: a minimal APP1 segment (big-endian TIFF, one IFD
// entry 0x0112 SHORT) put right after the start-of-image marker.
inline QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray tiff;
    tiff.append("MM\x00\x2A", 4);
    tiff.append("\x00\x00\x00\x08", 4);                 // first IFD at offset 8
    tiff.append("\x00\x01", 2);                         // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // Orientation, SHORT, count 1
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xFF)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4); // no next IFD
    QByteArray payload("Exif\x00\x00", 6);
    payload.append(tiff);
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    QByteArray out = jpeg.left(2);
    out.append(segment).append(jpeg.mid(2));
    return out;
}

using test::headerOnlyJpeg;

inline QImage decodeUpright(const QString &path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(1024); // photographs of 48 megapixels and more
    reader.setAutoTransform(true);
    return reader.read();
}

inline bool isRedish(QRgb pixel)
{
    return qRed(pixel) > 170 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

} // namespace kelmor::phototest
