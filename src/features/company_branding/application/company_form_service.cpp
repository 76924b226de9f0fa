#include "features/company_branding/application/company_form_service.h"

#include "features/company_branding/application/company_logo_changes.h"
#include "features/company_branding/application/company_server_link.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"

namespace kelmor {

namespace {

QString companyTextOrEmpty(const std::optional<QString> &value)
{
    return value ? *value : QString();
}

CompanyProfileTexts publishedTexts(const CompanyFormTexts &texts)
{
    const auto trimmed = [&texts](const char *key) { return texts.value(QLatin1String(key)).trimmed(); };
    return {trimmed("name"),  trimmed("inn"),     trimmed("address"),             trimmed("phone"),
            trimmed("email"), trimmed("website"), trimmed("brand_primary_color"), trimmed("brand_accent_color")};
}

} // namespace

CompanyFormService::CompanyFormService(CompanyProfileRepository &companies, DirectoryRepository &directories,
                                       LogoStorageService &logos, CompanyServerLink &server)
    : m_companies(companies), m_directories(directories), m_logos(logos), m_server(server)
{
}

QCoro::Task<CompanyFormContent> CompanyFormService::load(QString requestedId)
{
    CompanyFormContent content;
    // A company folded into another or re-keyed opens as the row it became.
    auto resolving = m_companies.currentId(requestedId);
    const QString companyId = co_await std::move(resolving);
    auto readingProfile = m_companies.byId(companyId);
    content.profile = co_await std::move(readingProfile);
    auto readingEmployee = m_directories.primaryEmployee(companyId);
    const std::optional<DirectoryEntity> employee = co_await std::move(readingEmployee);
    if (const std::optional<CompanyProfile> &profile = content.profile) {
        CompanyFormTexts &texts = content.texts;
        texts.insert(QStringLiteral("name"), profile->name);
        texts.insert(QStringLiteral("inn"), companyTextOrEmpty(profile->inn));
        texts.insert(QStringLiteral("address"), companyTextOrEmpty(profile->address));
        texts.insert(QStringLiteral("phone"), companyTextOrEmpty(profile->phone));
        texts.insert(QStringLiteral("email"), companyTextOrEmpty(profile->email));
        texts.insert(QStringLiteral("website"), companyTextOrEmpty(profile->website));
        texts.insert(QStringLiteral("brand_primary_color"),
                     profile->brandPrimaryColor.value_or(QString::fromLatin1(kDefaultBrandPrimaryColor)));
        texts.insert(QStringLiteral("brand_accent_color"),
                     profile->brandAccentColor.value_or(QString::fromLatin1(kDefaultBrandAccentColor)));
    }
    if (employee) {
        content.primaryEmployeeId = employee->id;
        const PrimaryEmployee fields = PrimaryEmployee::fromRow(*employee);
        content.texts.insert(QStringLiteral("emp_full_name"), fields.fullName);
        content.texts.insert(QStringLiteral("emp_position"), fields.position);
        content.texts.insert(QStringLiteral("emp_phone"), fields.phone);
        content.texts.insert(QStringLiteral("emp_email"), fields.email);
    }
    co_return content;
}

QCoro::Task<CompanySaveResult> CompanyFormService::save(CompanySaveRequest request)
{
    auto writing = writeCompany(request, std::nullopt);
    const QString id = co_await std::move(writing);
    auto finishing = finishSave(std::move(request), id);
    CompanySaveResult result = co_await std::move(finishing);
    co_return result;
}

QCoro::Task<CompanyLogoResult> CompanyFormService::replaceLogo(CompanySaveRequest request, QString sourcePath)
{
    // The files go into the folder of the row the company stands for now.
    auto resolving = m_companies.currentId(request.companyId.value_or(QString()));
    const QString id = co_await std::move(resolving);
    request.companyId = id;
    auto replacing = replaceCompanyLogo(&m_logos, id, std::move(sourcePath),
                                        [this, request](StoredLogo logo) { return writeLogoRow(request, logo); });
    const StoredLogo stored = co_await std::move(replacing);
    CompanyLogoResult result;
    result.tooSmall = stored.analysis.isTooSmall;
    auto finishing = finishSave(std::move(request), id);
    result.saved = co_await std::move(finishing);
    auto publishing = m_server.publishLogo(id, stored.originalPath);
    const CompanyPublication published = co_await std::move(publishing);
    result.logoNotPublished = published == CompanyPublication::Failed;
    co_return result;
}

QCoro::Task<CompanyFormService::LogoRemoval> CompanyFormService::deleteLogo(QString requestedId)
{
    auto resolving = m_companies.currentId(requestedId);
    const QString companyId = co_await std::move(resolving);
    auto deleting = deleteCompanyLogo(&m_companies, &m_logos, companyId);
    co_await std::move(deleting);
    LogoRemoval removal;
    auto publishing = m_server.publishLogo(companyId, std::nullopt);
    const CompanyPublication published = co_await std::move(publishing);
    removal.notPublished = published == CompanyPublication::Failed;
    auto reading = m_companies.byId(companyId);
    removal.profile = co_await std::move(reading);
    co_return removal;
}

QCoro::Task<QString> CompanyFormService::writeCompany(CompanySaveRequest request, std::optional<StoredLogo> logo)
{
    const CompanyFormTexts &texts = request.texts;
    CompanyProfileChanges changes;
    changes.inn = texts.value(QStringLiteral("inn"));
    changes.address = texts.value(QStringLiteral("address"));
    changes.phone = texts.value(QStringLiteral("phone"));
    changes.email = texts.value(QStringLiteral("email"));
    changes.website = texts.value(QStringLiteral("website"));
    changes.brandPrimaryColor = texts.value(QStringLiteral("brand_primary_color"));
    changes.brandAccentColor = texts.value(QStringLiteral("brand_accent_color"));
    changes.makeActive = request.makeActive;
    changes.logoType = request.logoType;
    if (logo) {
        changes.logoOriginalPath = logo->originalPath;
        changes.logoOptimizedPath = logo->optimizedPath;
        changes.logoType = logo->analysis.type;
    }
    auto saving = m_companies.save(request.companyId, texts.value(QStringLiteral("name")), changes);
    const QString id = co_await std::move(saving);
    if (request.companyWritten)
        request.companyWritten(id);
    co_return id;
}

QCoro::Task<> CompanyFormService::writeLogoRow(CompanySaveRequest request, StoredLogo logo)
{
    auto writing = writeCompany(std::move(request), std::move(logo));
    co_await std::move(writing);
}

QCoro::Task<CompanySaveResult> CompanyFormService::finishSave(CompanySaveRequest request, QString companyId)
{
    const CompanyFormTexts &texts = request.texts;
    CompanySaveResult result;
    result.companyId = companyId;
    result.primaryEmployeeId = request.primaryEmployeeId;
    const PrimaryEmployee employee{texts.value(QStringLiteral("emp_full_name")).trimmed(),
                                   texts.value(QStringLiteral("emp_position")).trimmed(),
                                   texts.value(QStringLiteral("emp_phone")).trimmed(),
                                   texts.value(QStringLiteral("emp_email")).trimmed()};
    // A blank name writes no employee and leaves a stored primary employee as it is.
    if (!employee.fullName.isEmpty()) {
        auto writing = m_directories.savePrimaryEmployee(companyId, employee, request.primaryEmployeeId);
        result.primaryEmployeeId = co_await std::move(writing);
    }
    auto publishing = m_server.publishProfile(companyId, publishedTexts(texts));
    const CompanyPublication published = co_await std::move(publishing);
    result.profileNotPublished = published == CompanyPublication::Failed;
    auto reading = m_companies.byId(companyId);
    result.profile = co_await std::move(reading);
    if (result.profile && result.profile->isActive)
        m_server.activeCompanySaved();
    co_return result;
}

} // namespace kelmor
