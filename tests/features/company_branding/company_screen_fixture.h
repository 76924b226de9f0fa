#pragma once

// The company screens opened through the application's router on a real database and
// data root, with a picker that hands over prepared image files.

#include "core/platform/image_picker.h"
#include "features/directories/directory_screen_fixture.h"

#include <QBuffer>
#include <QImage>

namespace kelmor::test {

// Answers the paths it was given, once each pick, like a user choosing a file.
class FixtureImagePicker : public ImagePicker {
public:
    QCoro::Task<QStringList> pickImages(bool allowMultiple) override
    {
        lastAllowedMultiple = allowMultiple;
        ++picks;
        co_return next;
    }
    QStringList next;
    int picks = 0;
    bool lastAllowedMultiple = true;
};

struct CompanyScreenFixture : DirectoryScreenFixture {
    FixtureImagePicker *picker = nullptr;
    QTemporaryDir outside;

    CompanyScreenFixture()
    {
        auto made = std::make_unique<FixtureImagePicker>();
        picker = made.get();
        providers.companies.logoPickerProvider.overrideWith(std::move(made));
    }

    // An image file outside the data root, as a user's own file.
    QString imageFile(const QString &name, const QImage &image, const char *format)
    {
        const QString path = outside.filePath(name);
        if (!image.save(path, format))
            return QString();
        return path;
    }
    QString bytesFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = outside.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    static QImage filled(QSize size, const QColor &colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    // A company whose logo was stored by the logo storage, with the row naming the files.
    QString companyWithLogo(const QString &name, bool active, const QString &source)
    {
        const QString id = await(repositories.companyProfiles().save(std::nullopt, name, {.makeActive = active}));
        const StoredLogo stored = await(repositories.logoStorage().saveLogo(id, source));
        CompanyProfileChanges changes;
        changes.logoOriginalPath = stored.originalPath;
        changes.logoOptimizedPath = stored.optimizedPath;
        changes.logoType = stored.analysis.type;
        await(repositories.companyProfiles().save(id, name, changes));
        return id;
    }
    CompanyProfile company(const QString &id) { return await(repositories.companyProfiles().byId(id)).value(); }
    QStringList logoFiles(const QString &id)
    {
        return QDir(LogoStorageService::logoFolder(id)).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace kelmor::test
