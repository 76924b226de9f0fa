#pragma once

#include "features/documents/application/photo_metadata_service.h"

#include "core/storage/app_paths.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// A photo copied into the application's folders.
struct StoredPhotoFile {
    QString path; // absolute
    PhotoMetadata metadata;
};

// The photo files of documents under the data root:
//   kelmor/documents/<document>/photos/general
//   kelmor/documents/<document>/photos/defects/<defect>
//   kelmor/documents/<document>/photos/stages/<stage>
// with every id made safe, and files named photo_<ms since epoch>_<8 hex><extension>.
class PhotoStorageService {
public:
    // Copies the source into the owner's folder (a defect wins over a stage) and reads
    // the copy's metadata. Throws std::invalid_argument when an id does not give a safe
    // folder inside the data root, std::runtime_error when the copy fails.
    QCoro::Task<StoredPhotoFile> saveOriginal(std::optional<QString> defectId, QString documentId,
                                              std::optional<QString> stageId, QString sourcePath) const;
    // Deletes the file when it lies inside the data root; anything else, and file-system
    // errors, are left alone and answered.
    QCoro::Task<RemovalResult> deleteIfExists(QString path) const;

    // The owner folder below "photos": "general", "defects/<id>" or "stages/<id>".
    static QStringList ownerSegments(const std::optional<QString> &defectId, const std::optional<QString> &stageId);
    // The absolute owner folder, not created; none when a segment is not safe.
    static std::optional<QString> ownerFolder(const QString &documentId, const std::optional<QString> &defectId,
                                              const std::optional<QString> &stageId);
    // A fresh file name for a copy of `sourcePath`.
    static QString newFileName(const QString &sourcePath);
};

} // namespace kelmor
