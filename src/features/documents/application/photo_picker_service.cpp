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
    PhotoPickerService::Picked picked;
    QString error;
};

Prepared prepareAll(const QStringList &sources, PhotoQualityProfile profile, const QString &folder)
{
    Prepared prepared;
    try {
        for (const QString &source : sources) {
            try {
                prepared.picked.paths.append(PhotoPickerService::prepareNow(source, profile, folder));
            } catch (const ImageTooLargeError &) {
                prepared.picked.tooLarge.append(source);
            }
        }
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
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    if (declaresTooManyPixels(reader))
        throw ImageTooLargeError(source);
    const std::optional<int> maxSide = photoQualityMaxSide(profile);
    if (!maxSide)
        return source;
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

QCoro::Task<PhotoPickerService::Picked> PhotoPickerService::pickAndPrepare(bool allowMultiple)
{
    auto reading = m_readProfile();
    const PhotoQualityProfile profile = co_await std::move(reading);
    auto picking = m_picker->pickImages(allowMultiple);
    QStringList sources = co_await std::move(picking);
    if (!allowMultiple && sources.size() > 1)
        sources = sources.mid(0, 1);
    if (sources.isEmpty())
        co_return Picked();
    const QString folder = photoQualityMaxSide(profile) ? workFolder() : QString();
    QFuture<Prepared> preparing = QtConcurrent::run(&prepareAll, sources, profile, folder);
    const Prepared prepared = co_await preparing;
    if (!prepared.error.isEmpty())
        throw std::runtime_error(prepared.error.toStdString());
    co_return prepared.picked;
}

QCoro::Task<PhotoPickerService::Picked> PhotoPickerService::chooseFromGallery()
{
    auto picking = pickAndPrepare(true);
    Picked picked = co_await std::move(picking);
    co_return picked;
}

QCoro::Task<std::optional<QString>> PhotoPickerService::chooseSingleFromGallery()
{
    auto picking = pickAndPrepare(false);
    const Picked picked = co_await std::move(picking);
    if (!picked.tooLarge.isEmpty())
        throw ImageTooLargeError(picked.tooLarge.first());
    if (picked.paths.isEmpty())
        co_return std::nullopt;
    co_return picked.paths.first();
}

QCoro::Task<std::optional<QString>> PhotoPickerService::takePhoto()
{
    auto picking = chooseSingleFromGallery();
    std::optional<QString> path = co_await std::move(picking);
    co_return path;
}

} // namespace kelmor
