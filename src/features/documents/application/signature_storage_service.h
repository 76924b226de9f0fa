#pragma once

#include <QByteArray>
#include "core/storage/app_paths.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// The PNG files of signatures: documents/<document id>/signatures/<signature id>_signature.png
// under the data root. Named by the signature's id, so two signatures of one party never
// share a file.
class SignatureStorageService {
public:
    // The file of a signature; none when the document id is no safe folder name or the
    // path would not lie inside the data root.
    static std::optional<QString> imagePath(const QString &documentId, const QString &signatureId);

    // Writes the bytes unchanged, all or nothing, and answers the absolute path: the
    // signature's file, or a fresh name beside it while an earlier image still lies there
    // (the earlier one belongs to the stored row until the new path is committed).
    // Throws std::invalid_argument for an unsafe document id and std::runtime_error when
    // the file cannot be written.
    QCoro::Task<QString> savePng(QByteArray bytes, QString documentId, QString signatureId);

    // Removes the file when it lies inside the data root; none, "" and paths outside the
    // root do nothing. A removal that fails is answered, not thrown.
    QCoro::Task<RemovalResult> deleteIfExists(std::optional<QString> path);
};

} // namespace kelmor
