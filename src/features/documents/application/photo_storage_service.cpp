#include "features/documents/application/photo_storage_service.h"

#include "core/common/uuid.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "features/documents/application/photo_file_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kelmor {
namespace {

struct CopyOutcome {
    StoredPhotoFile file;
    QString error;
};

CopyOutcome copyAndRead(const QString &source, const QString &folder, const QString &target)
{
    CopyOutcome outcome;
    if (!QDir().mkpath(folder)) {
        outcome.error = QStringLiteral("Cannot create folder %1").arg(folder);
        return outcome;
    }
    outcome.error = copyFileAtomically(source, target);
    if (!outcome.error.isEmpty())
        return outcome;
    outcome.file.path = target;
    outcome.file.metadata = PhotoMetadataService::readNow(target);
    return outcome;
}

} // namespace

QStringList PhotoStorageService::ownerSegments(const std::optional<QString> &defectId,
                                               const std::optional<QString> &stageId)
{
    if (defectId)
        return {QStringLiteral("defects"), photo_file_names::safeSegment(*defectId)};
    if (stageId)
        return {QStringLiteral("stages"), photo_file_names::safeSegment(*stageId)};
    return {QStringLiteral("general")};
}

std::optional<QString> PhotoStorageService::ownerFolder(const QString &documentId,
                                                        const std::optional<QString> &defectId,
                                                        const std::optional<QString> &stageId)
{
    // Safe-making leaves "." and ".." as they are; childOfRoot refuses them.
    QStringList segments{QStringLiteral("kelmor"), QStringLiteral("documents"),
                         photo_file_names::safeSegment(documentId), QStringLiteral("photos")};
    segments.append(ownerSegments(defectId, stageId));
    const auto folder = AppPaths::childOfRoot(segments);
    if (!folder || !AppPaths::isStrictlyInsideRoot(*folder))
        return std::nullopt;
    return folder;
}

QString PhotoStorageService::newFileName(const QString &sourcePath)
{
    const QString random = newUuidV4().remove(QLatin1Char('-')).left(8);
    return QStringLiteral("photo_%1_%2%3")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(random, photo_file_names::safeExtension(sourcePath));
}

QCoro::Task<StoredPhotoFile> PhotoStorageService::saveOriginal(std::optional<QString> defectId, QString documentId,
                                                               std::optional<QString> stageId, QString sourcePath) const
{
    const auto folder = ownerFolder(documentId, defectId, stageId);
    if (!folder)
        throw std::invalid_argument(
            QStringLiteral("No safe photo folder for document \"%1\"").arg(documentId).toStdString());
    const QString target = QDir::toNativeSeparators(QDir(*folder).filePath(newFileName(sourcePath)));
    QFuture<CopyOutcome> copying = QtConcurrent::run(&copyAndRead, sourcePath, *folder, target);
    const CopyOutcome outcome = co_await copying;
    if (!outcome.error.isEmpty())
        throw std::runtime_error(outcome.error.toStdString());
    co_return outcome.file;
}

QCoro::Task<RemovalResult> PhotoStorageService::deleteIfExists(QString path) const
{
    if (path.isEmpty())
        co_return RemovalResult{RemovalOutcome::Missing, {}, {}};
    QFuture<RemovalResult> removing = QtConcurrent::run([path] { return AppPaths::removeFile(path); });
    const RemovalResult result = co_await removing;
    co_return result;
}

} // namespace kelmor
