#include "features/company_branding/application/company_logo_changes.h"

#include "core/common/captured_failure.h"
#include "features/company_branding/data/company_profile_repository.h"

namespace kelmor {

QCoro::Task<StoredLogo> replaceCompanyLogo(LogoStorageService *logos, QString companyId, QString sourcePath,
                                           LogoCommit commit)
{
    auto writing = logos->writeLogo(companyId, std::move(sourcePath));
    const StoredLogo stored = co_await std::move(writing);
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
    LogoStorageService::logoFolder(companyId);
    auto deleting = companies->deleteCompany(companyId);
    co_await std::move(deleting);
    logos->removeLogoFilesExcept(companyId, std::nullopt);
}

} // namespace kelmor
