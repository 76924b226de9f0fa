#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// Size of a stored photo file and its pixel size as shown (EXIF orientation applied).
struct PhotoMetadata {
    qint64 fileSize = 0;
    // Both none when the file cannot be decoded as an image.
    std::optional<qint64> width;
    std::optional<qint64> height;
};

class PhotoMetadataService {
public:
    // Decodes off the caller's thread.
    QCoro::Task<PhotoMetadata> read(QString path) const;
    // The same, synchronously (for code that already runs on a worker).
    static PhotoMetadata readNow(const QString &path);
};

} // namespace kelmor
