#include "features/documents/application/signature_storage_service.h"

#include "core/storage/app_paths.h"
#include "features/documents/application/photo_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kelmor {
namespace {

// Runs on a worker; an empty answer means success.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Cannot create folder for %1").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

std::optional<QString> SignatureStorageService::imagePath(const QString &documentId, const QString &signatureId)
{
    const auto folder = AppPaths::childOfRoot({QStringLiteral("documents"), documentId, QStringLiteral("signatures")});
    if (!folder)
        return std::nullopt;
    const QString path =
        QDir(*folder).filePath(photo_file_names::safeSegment(signatureId) + QStringLiteral("_signature.png"));
    if (!AppPaths::isStrictlyInsideRoot(path))
        return std::nullopt;
    return QDir::toNativeSeparators(path);
}

QCoro::Task<QString> SignatureStorageService::savePng(QByteArray bytes, QString documentId, QString signatureId)
{
    const auto path = imagePath(documentId, signatureId);
    if (!path)
        throw std::invalid_argument(
            QStringLiteral("Not a safe document folder name: \"%1\"").arg(documentId).toStdString());
    QFuture<QString> writing = QtConcurrent::run(&writeFile, *path, bytes);
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return *path;
}

QCoro::Task<> SignatureStorageService::deleteIfExists(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return;
    QFuture<RemovalResult> removing = QtConcurrent::run([target = *path] { return AppPaths::removeFile(target); });
    const RemovalResult result = co_await removing;
    if (result.outcome == RemovalOutcome::Failed)
        throw std::runtime_error(result.reason.toStdString());
}

} // namespace kelmor
