#pragma once

#include "core/common/image_reading.h"
#include "core/platform/image_picker.h"
#include "core/settings/photo_quality_profile.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelmor {

// Lets the user choose photographs and prepares them by the photo quality profile read
// at every call: economy and standard decode the image (EXIF orientation applied),
// reduce its longest side to the profile's limit and re-encode it as JPEG at the
// profile's quality; original hands the chosen file on untouched. Prepared files are
// written to a temporary folder; callers copy them (PhotoRepository::addFromPath or
// replace) and then hand each back to discardPrepared. A file that cannot be decoded, or
// not whole, is handed on as it is.
//
// Under every profile a file whose header declares more than kMaxImagePixels is refused
// before any decode: stored, it would be a photograph that no tile, viewer, annotation or
// PDF could show, and reducing it would cost seconds and hundreds of megabytes.
class PhotoPickerService {
public:
    using ProfileReader = std::function<QCoro::Task<PhotoQualityProfile>()>;

    // What one pick gave, in pick order.
    struct Picked {
        // The files to store.
        QStringList paths;
        // The chosen files refused as too large (ImageTooLargeError), not in `paths`.
        QStringList tooLarge;
    };

    PhotoPickerService(std::unique_ptr<ImagePicker> picker, ProfileReader readProfile);
    ~PhotoPickerService();

    // Several files; those refused as too large are left out and listed, so the others
    // can still be stored.
    QCoro::Task<Picked> chooseFromGallery();
    // One file, or none when nothing was picked. Throws ImageTooLargeError when the file
    // is refused as too large.
    QCoro::Task<std::optional<QString>> chooseSingleFromGallery();
    // Without a camera on the desktop this also picks one file.
    QCoro::Task<std::optional<QString>> takePhoto();

    // Removes a prepared copy once it has been stored, so that reduced copies never pile
    // up in the temporary folder (a crash would leave them there for good). A path that
    // is no copy of this service (the user's own file, handed on under "original") is
    // left alone. Answers whether a copy was removed.
    bool discardPrepared(const QString &path);

    // Prepares one file into `folder` under the profile; runs on the caller's thread.
    // Answers the path to hand on. Throws ImageTooLargeError for a file refused as too
    // large, std::runtime_error when writing fails.
    static QString prepareNow(const QString &source, PhotoQualityProfile profile, const QString &folder);

private:
    QCoro::Task<Picked> pickAndPrepare(bool allowMultiple);
    QString workFolder();

    std::unique_ptr<ImagePicker> m_picker;
    ProfileReader m_readProfile;
    std::unique_ptr<QTemporaryDir> m_workDir;
};

} // namespace kelmor
