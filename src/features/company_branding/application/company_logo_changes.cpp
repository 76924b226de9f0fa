/*
 * Keeps a company's logo files and the row naming them in step. Replacing and deleting touch the
 * old files only after the row has changed, so a failed row write leaves it naming files that were
 * not removed. Moving a logo to another company's folder renames the files first and then corrects
 * the row for those that did move.
 */
#include "features/company_branding/application/company_logo_changes.h"

#include "core/common/captured_failure.h"
#include "features/company_branding/data/company_profile_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelmor {

QCoro::Task<StoredLogo> replaceCompanyLogo(LogoStorageService *logos, QString companyId, QString sourcePath,
                                           LogoCommit commit)
{
    auto writing = logos->writeLogo(companyId, std::move(sourcePath));
    const StoredLogo stored = co_await std::move(writing);
    // The failure comes back as a value, so the new files, which no row names, can be discarded
    // before it is rethrown.
    auto committing = captureFailure(commit(stored));
    const CapturedFailure failed = co_await std::move(committing);
    if (failed) {
        logos->discardLogo(stored);
        std::rethrow_exception(failed.error);
    }
    logos->removeLogoFilesExcept(companyId, stored);
    co_return stored;
}

QCoro::Task<> deleteCompanyLogo(CompanyProfileRepository *companies, LogoStorageService *logos, QString companyId)
{
    // Checks the id before the row changes: an id that names no safe folder fails here.
    LogoStorageService::logoFolder(companyId);
    auto clearing = companies->clearLogo(companyId);
    co_await std::move(clearing);
    logos->removeLogoFilesExcept(companyId, std::nullopt);
}

QCoro::Task<> deleteCompanyWithLogo(CompanyProfileRepository *companies, LogoStorageService *logos,
                                    QString companyId)
{
    // As in deleteCompanyLogo, a bad id has to fail while the row still exists.
    LogoStorageService::logoFolder(companyId);
    auto deleting = companies->deleteCompany(companyId);
    co_await std::move(deleting);
    logos->removeLogoFilesExcept(companyId, std::nullopt);
}

QCoro::Task<> moveCompanyLogo(CompanyProfileRepository *companies, LogoStorageService *logos, QString fromId,
                              QString toId)
{
    // Cleaned on both sides of the comparison below, so that "/d/a/" and "/d/a" count as the same
    // folder.
    const QString fromFolder = QDir::cleanPath(LogoStorageService::logoFolder(fromId));
    const QString toFolder = LogoStorageService::logoFolder(toId);
    auto reading = companies->byId(toId);
    const std::optional<CompanyProfile> company = co_await std::move(reading);
    if (!company)
        co_return;
    bool allMoved = true;
    const auto moved = [&](const std::optional<QString> &path) -> std::optional<QString> {
        if (!path || QDir::cleanPath(QFileInfo(*path).absolutePath()) != fromFolder)
            return path;
        const QString target = QDir(toFolder).filePath(QFileInfo(*path).fileName());
        // A target already there counts as moved. If an earlier run renamed the file but failed to
        // update the row, this run finds it and corrects the path.
        if (QFileInfo::exists(target) || (QDir().mkpath(toFolder) && QFile::rename(*path, target)))
            return target;
        allMoved = false;
        return path;
    };
    const std::optional<QString> original = moved(company->logoOriginalPath);
    const std::optional<QString> optimized = moved(company->logoOptimizedPath);
    if (original != company->logoOriginalPath || optimized != company->logoOptimizedPath) {
        auto relocating = companies->relocateLogo(toId, original, optimized);
        co_await std::move(relocating);
    }
    // After a failed rename the row still names a file in the old folder, so that folder's files
    // must stay.
    if (allMoved) {
        auto removing = logos->deleteLogoFiles(fromId);
        co_await std::move(removing);
    }
}

} // namespace kelmor
