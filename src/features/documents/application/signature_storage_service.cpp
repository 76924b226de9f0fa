#include "features/documents/application/signature_storage_service.h"

#include "core/common/uuid.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "features/documents/application/photo_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kelmor {
namespace {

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
    QString target = *path;
    if (QFileInfo::exists(target)) {
        const QFileInfo canonical(target);
        const QString random = newUuidV4().remove(QLatin1Char('-')).left(8);
        target = QDir::toNativeSeparators(canonical.dir().filePath(
            canonical.completeBaseName() + QLatin1Char('_') + random + QStringLiteral(".png")));
    }
    QFuture<QString> writing = QtConcurrent::run(&writeFileAtomically, target, bytes);
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return target;
}

QCoro::Task<RemovalResult> SignatureStorageService::deleteIfExists(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return RemovalResult{RemovalOutcome::Missing, {}, {}};
    QFuture<RemovalResult> removing = QtConcurrent::run([target = *path] { return AppPaths::removeFile(target); });
    const RemovalResult result = co_await removing;
    co_return result;
}

} // namespace kelmor
