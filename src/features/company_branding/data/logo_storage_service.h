#pragma once

#include "core/storage/app_paths.h"
#include "features/company_branding/data/logo_analyzer_service.h"

#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The picked file is no PNG, JPG or JPEG, or its content is no image. The message is the
// key "unsupported_logo_format".
class LogoFormatError : public std::runtime_error {
public:
    explicit LogoFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The picture is too large to use as a logo (more than kMaxLogoPixels). The message is
// the key "logo_too_large".
class LogoTooLargeError : public std::runtime_error {
public:
    explicit LogoTooLargeError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A file-system failure around the logo files: the picked file is missing
// ("logo_file_not_found"), or a logo file could not be written or removed.
class LogoFileError : public std::runtime_error {
public:
    explicit LogoFileError(const QString &message, QString path = QString())
        : std::runtime_error(message.toStdString()), m_path(std::move(path))
    {
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// The two files of a stored logo (absolute paths) and the logo's analysis.
struct StoredLogo {
    QString originalPath;
    QString optimizedPath;
    LogoAnalysis analysis;
};

// A company's logo files in "companies/<company id>/logo" under the data root: a full-size
// copy and an optimised copy of at most 1600 x 1200, both PNG. The company id must be a
// safe single folder name; any other id fails with InvalidArgumentError ("companyId")
// before a file is touched.
class LogoStorageService {
public:
    // A logo is kept whole as a PNG and analysed pixel by pixel: beyond 64 megapixels
    // (a 6000 x 6000 picture is 36) it is refused with LogoTooLargeError.
    static constexpr qint64 kMaxLogoPixels = 64'000'000;

    // Decodes the picked PNG or JPEG (the content decides the decoder), replaces the files
    // of the company's previous logo with the two new ones and returns them.
    QCoro::Task<StoredLogo> saveLogo(QString companyId, QString sourcePath) const;
    // Writes the two files of a new logo beside the company's current ones, which stay
    // until `removeLogoFilesExcept` (once the row names the new files).
    QCoro::Task<StoredLogo> writeLogo(QString companyId, QString sourcePath) const;
    // Removes the files of the company's logo folder but `kept`'s two (none: all of them).
    // For a row already committed: a file that stays goes to the removal-failure handler.
    void removeLogoFilesExcept(const QString &companyId, const std::optional<StoredLogo> &kept) const;
    // Removes the two files of a logo no row names (a save that failed after writeLogo).
    void discardLogo(const StoredLogo &logo) const;
    // Removes the company's logo folder with everything in it, when it exists.
    QCoro::Task<> deleteLogoFiles(QString companyId) const;

    // Told about logo files that stayed after the commit that no longer names them.
    void setRemovalFailureHandler(RemovalFailureHandler handler) { m_removalFailed = std::move(handler); }

    // The absolute logo folder of a company; throws InvalidArgumentError for an unsafe id.
    static QString logoFolder(const QString &companyId);
    // The size of the optimised copy: the image scaled to fit 1600 x 1200, never enlarged.
    static QSize optimizedSize(QSize original);

private:
    RemovalFailureHandler m_removalFailed;
};

} // namespace kelmor
