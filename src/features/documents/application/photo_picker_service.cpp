#include "features/documents/application/photo_picker_service.h"

#include "core/common/image_reading.h"
#include "core/common/uuid.h"
#include "core/storage/file_writes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace kelmor {
namespace {

struct Prepared {
    QStringList paths;
    QString error;
};

Prepared prepareAll(const QStringList &sources, PhotoQualityProfile profile, const QString &folder)
{
    Prepared prepared;
    try {
        for (const QString &source : sources)
            prepared.paths.append(PhotoPickerService::prepareNow(source, profile, folder));
    } catch (const std::exception &error) {
        prepared.error = QString::fromUtf8(error.what());
    }
    return prepared;
}

} // namespace

PhotoPickerService::PhotoPickerService(std::unique_ptr<ImagePicker> picker, ProfileReader readProfile)
    : m_picker(std::move(picker)), m_readProfile(std::move(readProfile))
{
}

PhotoPickerService::~PhotoPickerService() = default;

QString PhotoPickerService::prepareNow(const QString &source, PhotoQualityProfile profile, const QString &folder)
{
    const std::optional<int> maxSide = photoQualityMaxSide(profile);
    if (!maxSide)
        return source;
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    // Decoded at the reduced size: a 50-megapixel photograph never sits whole in memory.
    // A picture the decoder could not read whole is handed on as it is, never as a copy
    // that would make its grey gaps look like a photograph.
    const QImage image = readUprightImage(reader, ImageReadOptions{*maxSide, true});
    if (image.isNull())
        return source;

    const QString target = QDir(folder).filePath(QStringLiteral("picked_%1.jpg").arg(newUuidV4()));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(photoQualityJpegQuality(profile));
    if (!writer.write(image))
        throw std::runtime_error(QStringLiteral("Cannot encode %1: %2").arg(target, writer.errorString()).toStdString());
    if (const QString error = writeFileAtomically(target, encoded); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return target;
}

bool PhotoPickerService::discardPrepared(const QString &path)
{
    if (!m_workDir || !m_workDir->isValid() || path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(QFileInfo(m_workDir->path()).absoluteFilePath()))
        return false;
    return QFile::remove(file.absoluteFilePath());
}

QString PhotoPickerService::workFolder()
{
    if (!m_workDir || !m_workDir->isValid())
        m_workDir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kelmor-picked-XXXXXX")));
    if (!m_workDir->isValid())
        throw std::runtime_error("Cannot create a folder for picked photos");
    return m_workDir->path();
}

QCoro::Task<QStringList> PhotoPickerService::pickAndPrepare(bool allowMultiple)
{
    auto reading = m_readProfile();
    const PhotoQualityProfile profile = co_await std::move(reading);
    auto picking = m_picker->pickImages(allowMultiple);
    QStringList sources = co_await std::move(picking);
    if (!allowMultiple && sources.size() > 1)
        sources = sources.mid(0, 1);
    if (sources.isEmpty())
        co_return sources;
    const QString folder = photoQualityMaxSide(profile) ? workFolder() : QString();
    QFuture<Prepared> preparing = QtConcurrent::run(&prepareAll, sources, profile, folder);
    const Prepared prepared = co_await preparing;
    if (!prepared.error.isEmpty())
        throw std::runtime_error(prepared.error.toStdString());
    co_return prepared.paths;
}

QCoro::Task<QStringList> PhotoPickerService::chooseFromGallery()
{
    auto picking = pickAndPrepare(true);
    QStringList paths = co_await std::move(picking);
    co_return paths;
}

QCoro::Task<std::optional<QString>> PhotoPickerService::chooseSingleFromGallery()
{
    auto picking = pickAndPrepare(false);
    const QStringList paths = co_await std::move(picking);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}

QCoro::Task<std::optional<QString>> PhotoPickerService::takePhoto()
{
    auto picking = chooseSingleFromGallery();
    std::optional<QString> path = co_await std::move(picking);
    co_return path;
}

} // namespace kelmor
