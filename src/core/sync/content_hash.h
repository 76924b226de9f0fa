#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QIODevice;

namespace kelmor {

// Files are identified across devices by the lower-case hexadecimal SHA-256 of their bytes.
QString sha256OfBytes(const QByteArray &bytes);

// The content hash of a file, read off the caller's thread; none when no file is
// there or it cannot be read.
QCoro::Task<std::optional<QString>> sha256OfFile(QString path);

// The same, synchronously (for code that already runs on a worker).
std::optional<QString> sha256OfFileNow(const QString &path);

// The content hash of the device's bytes from its position to its end, read in pieces;
// none when a read fails.
std::optional<QString> sha256OfDeviceNow(QIODevice &device);

} // namespace kelmor
