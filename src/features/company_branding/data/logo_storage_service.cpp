#include "features/company_branding/data/logo_storage_service.h"

#include "core/common/image_reading.h"
#include "core/common/local_time.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace kelmor {
namespace {

constexpr int kMaxOptimizedWidth = 1600;
constexpr int kMaxOptimizedHeight = 1200;

const QString kUnsupportedFormat = QStringLiteral("unsupported_logo_format");
const QString kTooLarge = QStringLiteral("logo_too_large");

enum class LogoDecoding { Decoded, NotAnImage, TooLarge };

struct EncodedLogo {
    LogoDecoding decoding = LogoDecoding::NotAnImage;
    LogoAnalysis analysis;
    QByteArray originalPng;
    QByteArray optimizedPng;
};

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw LogoFileError(QStringLiteral("Cannot encode the logo as PNG"));
    return bytes;
}

// Decoding, analysis, reduction and encoding, off the UI thread.
EncodedLogo encodeLogo(const QByteArray &bytes)
{
    EncodedLogo result;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // No format given: the content decides how the bytes are decoded.
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const auto tooLarge = [](const QSize &size) {
        return size.isValid() && qint64(size.width()) * size.height() > LogoStorageService::kMaxLogoPixels;
    };
    if (tooLarge(reader.size())) {
        result.decoding = LogoDecoding::TooLarge;
        return result;
    }
    // A damaged file still decodes to a picture with grey gaps: the decoder's warnings
    // refuse it, so the previous logo stays.
    const QImage image = readUprightImage(reader, ImageReadOptions{std::nullopt, true});
    if (image.isNull())
        return result;
    if (tooLarge(image.size())) {
        result.decoding = LogoDecoding::TooLarge;
        return result;
    }
    result.decoding = LogoDecoding::Decoded;
    result.analysis = LogoAnalyzerService().analyze(image);
    const QSize target = LogoStorageService::optimizedSize(image.size());
    const QImage optimized =
        target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.originalPng = encodePng(image);
    result.optimizedPng = encodePng(optimized);
    return result;
}

void writeLogoFile(const QString &path, const QByteArray &bytes)
{
    if (const QString error = writeFileAtomically(path, bytes); !error.isEmpty())
        throw LogoFileError(QStringLiteral("Cannot write logo file: %1").arg(error), path);
}

// Removes the files directly in the folder but those kept; subfolders stay.
void emptyFolder(const QString &folder, const QStringList &kept)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (kept.contains(entry.fileName()))
            continue;
        const RemovalResult result = AppPaths::removeFile(entry.absoluteFilePath());
        if (!result.ok())
            throw LogoFileError(QStringLiteral("Cannot remove old logo file: %1").arg(result.reason), result.path);
    }
}

} // namespace

QString LogoStorageService::logoFolder(const QString &companyId)
{
    const auto folder = AppPaths::childOfRoot({QStringLiteral("companies"), companyId, QStringLiteral("logo")});
    if (!folder)
        throw InvalidArgumentError(QStringLiteral("companyId"), QStringLiteral("Company id is not a safe folder name"),
                                   companyId.isNull() ? QStringLiteral("") : companyId);
    return *folder;
}

QSize LogoStorageService::optimizedSize(QSize original)
{
    const int w = original.width();
    const int h = original.height();
    if (w <= kMaxOptimizedWidth && h <= kMaxOptimizedHeight)
        return original;
    const double scale = std::min(double(kMaxOptimizedWidth) / w, double(kMaxOptimizedHeight) / h);
    return QSize(qRound(w * scale), qRound(h * scale));
}

QCoro::Task<StoredLogo> LogoStorageService::saveLogo(QString companyId, QString sourcePath) const
{
    const QString folder = logoFolder(companyId);
    auto writing = writeLogo(companyId, std::move(sourcePath));
    const StoredLogo stored = co_await std::move(writing);
    // Only now, with both new files written, is the previous logo removed.
    emptyFolder(folder, {QFileInfo(stored.originalPath).fileName(), QFileInfo(stored.optimizedPath).fileName()});
    co_return stored;
}

QCoro::Task<StoredLogo> LogoStorageService::writeLogo(QString companyId, QString sourcePath) const
{
    const QString folder = logoFolder(companyId);
    const QString extension = QFileInfo(sourcePath).suffix().toLower();
    if (extension != QLatin1String("png") && extension != QLatin1String("jpg") && extension != QLatin1String("jpeg"))
        throw LogoFormatError(kUnsupportedFormat);
    if (!QFileInfo(sourcePath).isFile())
        throw LogoFileError(QStringLiteral("logo_file_not_found"));

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw LogoFileError(QStringLiteral("Cannot read logo file: %1").arg(source.errorString()), sourcePath);
    const QByteArray bytes = source.readAll();
    source.close();

    auto work = QtConcurrent::run(encodeLogo, bytes);
    const EncodedLogo encoded = co_await work;
    if (encoded.decoding == LogoDecoding::TooLarge)
        throw LogoTooLargeError(kTooLarge);
    if (encoded.decoding != LogoDecoding::Decoded)
        throw LogoFormatError(kUnsupportedFormat);

    if (!QDir().mkpath(folder))
        throw LogoFileError(QStringLiteral("Cannot create the logo folder"), folder);

    // A name of its own even when the previous logo was written in the same millisecond.
    const QDir dir(folder);
    QString stamp = QString::number(localNow().toMSecsSinceEpoch());
    for (int n = 2; dir.exists(QStringLiteral("logo_original_%1.png").arg(stamp)) ||
                    dir.exists(QStringLiteral("logo_optimized_%1.png").arg(stamp));
         ++n)
        stamp = QString::number(localNow().toMSecsSinceEpoch()) + QLatin1Char('_') + QString::number(n);
    StoredLogo stored;
    stored.originalPath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("logo_original_%1.png").arg(stamp)));
    stored.optimizedPath = QDir::toNativeSeparators(dir.filePath(QStringLiteral("logo_optimized_%1.png").arg(stamp)));
    stored.analysis = encoded.analysis;
    try {
        writeLogoFile(stored.originalPath, encoded.originalPng);
        writeLogoFile(stored.optimizedPath, encoded.optimizedPng);
    } catch (...) {
        // The previous logo stays whole; the half-made new one goes.
        AppPaths::removeFile(stored.originalPath);
        throw;
    }
    co_return stored;
}

void LogoStorageService::removeLogoFilesExcept(const QString &companyId, const std::optional<StoredLogo> &kept) const
{
    const QString folder = logoFolder(companyId);
    const auto report = [this](const RemovalResult &result) {
        if (!result.ok() && m_removalFailed)
            m_removalFailed(result);
    };
    if (!kept) {
        report(AppPaths::removeFolder(folder));
        return;
    }
    const QStringList names{QFileInfo(kept->originalPath).fileName(), QFileInfo(kept->optimizedPath).fileName()};
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!names.contains(entry.fileName()))
            report(AppPaths::removeFile(entry.absoluteFilePath()));
    }
}

void LogoStorageService::discardLogo(const StoredLogo &logo) const
{
    for (const QString &path : {logo.originalPath, logo.optimizedPath}) {
        const RemovalResult result = AppPaths::removeFile(path);
        if (!result.ok() && m_removalFailed)
            m_removalFailed(result);
    }
}

QCoro::Task<> LogoStorageService::deleteLogoFiles(QString companyId) const
{
    const QString folder = logoFolder(companyId);
    const RemovalResult result = AppPaths::removeFolder(folder);
    if (!result.ok())
        throw LogoFileError(QStringLiteral("Cannot remove the logo folder: %1").arg(result.reason), result.path);
    co_return;
}

} // namespace kelmor
