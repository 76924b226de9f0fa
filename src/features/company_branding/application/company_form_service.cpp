/*
 * Loads a company with its primary employee for the form, saves both and changes the logo. A plain
 * save writes the company row and then runs finishSave; a logo replacement writes the row from
 * inside the file replacement, through writeLogoRow, and then runs finishSave too, so both share
 * the employee write, the read back and the profile's publication. The id answered by the row
 * write, not the one asked for, is carried into the later steps. A write that throws ends the
 * sequence there, while a publication reported as failed only sets a flag in the result.
 */
#include "features/company_branding/application/company_form_service.h"

#include "features/company_branding/application/company_logo_changes.h"
#include "features/company_branding/application/company_server_link.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/directories/data/directory_repository.h"

namespace kelmor {

namespace {

const QString kEmployeeTable = QStringLiteral("employees");

QString companyTextOrEmpty(const std::optional<QString> &value)
{
    return value ? *value : QString();
}

// The primary employee's form keys and their columns.
const QList<QPair<QString, QString>> &employeeFields()
{
    // These keys are compared for a stored employee, and put back by finishSave when the name is
    // blank. A further field also has to be filled in by load and added to the new employee in
    // writePrimaryEmployee.
    static const QList<QPair<QString, QString>> fields{{QStringLiteral("emp_full_name"), QStringLiteral("full_name")},
                                                       {QStringLiteral("emp_position"), QStringLiteral("position")},
                                                       {QStringLiteral("emp_phone"), QStringLiteral("phone")},
                                                       {QStringLiteral("emp_email"), QStringLiteral("email")}};
    return fields;
}

// The user changed the text since the form was read or last saved.
bool textChanged(const CompanySaveRequest &request, const QString &key)
{
    return request.texts.contains(key) && request.texts.value(key).trimmed() != request.savedTexts.value(key).trimmed();
}

// The profile as the row holds it, as a publication sends it.
CompanyProfileTexts publishedTexts(const CompanyProfile &profile)
{
    // The values are matched to the result by position, so their order matters. A colour falls
    // back to the default only when the row holds none, not when it holds an empty text.
    return {profile.name.trimmed(),
            companyTextOrEmpty(profile.inn).trimmed(),
            companyTextOrEmpty(profile.address).trimmed(),
            companyTextOrEmpty(profile.phone).trimmed(),
            companyTextOrEmpty(profile.email).trimmed(),
            companyTextOrEmpty(profile.website).trimmed(),
            profile.brandPrimaryColor.value_or(QString::fromLatin1(kDefaultBrandPrimaryColor)).trimmed(),
            profile.brandAccentColor.value_or(QString::fromLatin1(kDefaultBrandAccentColor)).trimmed()};
}

} // namespace

// Keeps references only, and the coroutines use them after suspending: the service and these four
// objects must outlive every task still running.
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
        // A row without a colour shows the default. When the form hands these texts back as
        // savedTexts, an untouched default compares equal and is not written to the row.
        texts.insert(QStringLiteral("brand_primary_color"),
                     profile->brandPrimaryColor.value_or(QString::fromLatin1(kDefaultBrandPrimaryColor)));
        texts.insert(QStringLiteral("brand_accent_color"),
                     profile->brandAccentColor.value_or(QString::fromLatin1(kDefaultBrandAccentColor)));
    }
    // Looked up apart from the profile. Without an employee the id stays unset, and a save request
    // without that id creates a new one once a full name is given.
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
    // The request is copied here because finishSave still needs it. For a new company its
    // companyId stays unset, so the id just written travels as a separate argument.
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
    const QString folderId = co_await std::move(resolving);
    // With the id set, writeCompany treats the company as stored and sends only the changed texts
    // along with the logo.
    request.companyId = folderId;
    // The row the logo was written to: what follows (the publication too) concerns it.
    auto written = std::make_shared<QString>(folderId);
    // The commit runs once the new files are written. writeLogoRow takes its arguments by value,
    // so its task depends neither on the lambda's captures nor on the request moved away below.
    auto replacing =
        replaceCompanyLogo(&m_logos, folderId, std::move(sourcePath),
                           [this, request, written](StoredLogo logo) { return writeLogoRow(request, logo, written); });
    const StoredLogo stored = co_await std::move(replacing);
    // Read only now, because writeLogoRow sets it while the replacement runs. After a failed row
    // write the exception has already left this method, so nothing is published.
    const QString id = *written;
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
    // The row and the files have been dealt with by now, so a failed publication is reported but
    // undoes nothing.
    auto publishing = m_server.publishLogo(companyId, std::nullopt);
    const CompanyPublication published = co_await std::move(publishing);
    removal.notPublished = published == CompanyPublication::Failed;
    auto reading = m_companies.byId(companyId);
    removal.profile = co_await std::move(reading);
    co_return removal;
}

QCoro::Task<QString> CompanyFormService::writeCompany(CompanySaveRequest request, std::optional<StoredLogo> logo)
{
    const bool isNew = !request.companyId;
    // A new company is written whole; a stored one only with what its user changed.
    const auto given = [&request, isNew](const char *key) -> std::optional<QString> {
        const QString name = QLatin1String(key);
        // No value and an empty text mean different things: with a saved phone of "123", an
        // untouched field gives no value, so the stored phone stays, while a cleared one gives an
        // empty text that is passed on as a change. A new company gives an empty text even for a
        // key the form lacks.
        if (isNew || textChanged(request, name))
            return request.texts.value(name);
        return std::nullopt;
    };
    CompanyProfileChanges changes;
    changes.inn = given("inn");
    changes.address = given("address");
    changes.phone = given("phone");
    changes.email = given("email");
    changes.website = given("website");
    changes.brandPrimaryColor = given("brand_primary_color");
    changes.brandAccentColor = given("brand_accent_color");
    changes.makeActive = request.makeActive;
    if (logo) {
        changes.logoOriginalPath = logo->originalPath;
        changes.logoOptimizedPath = logo->optimizedPath;
        changes.logoType = logo->analysis.type;
    }
    auto saving = m_companies.save(request.companyId, given("name"), changes);
    const QString id = co_await std::move(saving);
    // The callback may be unset. During a logo replacement it is called inside the commit, before
    // the old logo files are removed.
    if (request.companyWritten)
        request.companyWritten(id);
    co_return id;
}

// Wraps writeCompany as a commit that answers no value: the id goes out through the shared
// pointer, which the coroutine keeps alive. If the write throws, the pointer still holds the
// folder id it began with.
QCoro::Task<> CompanyFormService::writeLogoRow(CompanySaveRequest request, StoredLogo logo,
                                               std::shared_ptr<QString> writtenId)
{
    auto writing = writeCompany(std::move(request), std::move(logo));
    *writtenId = co_await std::move(writing);
}

QCoro::Task<std::optional<QString>> CompanyFormService::writePrimaryEmployee(CompanySaveRequest request,
                                                                             QString companyId)
{
    const CompanyFormTexts &texts = request.texts;
    if (!request.primaryEmployeeId) {
        const PrimaryEmployee employee{texts.value(QStringLiteral("emp_full_name")).trimmed(),
                                       texts.value(QStringLiteral("emp_position")).trimmed(),
                                       texts.value(QStringLiteral("emp_phone")).trimmed(),
                                       texts.value(QStringLiteral("emp_email")).trimmed()};
        auto writing = m_directories.savePrimaryEmployee(companyId, employee, std::nullopt);
        std::optional<QString> id = co_await std::move(writing);
        co_return id;
    }
    // A stored employee gets only what the user changed: one a folding moved to another
    // company and made an ordinary employee stays so, and nothing goes out when nothing
    // changed.
    ColumnMap changed;
    for (const auto &[key, column] : employeeFields()) {
        if (textChanged(request, key))
            changed.set(column, texts.value(key).trimmed());
    }
    if (changed.isEmpty())
        co_return request.primaryEmployeeId;
    auto writing = m_directories.saveChanges(kEmployeeTable, *request.primaryEmployeeId, std::move(changed));
    std::optional<QString> id = co_await std::move(writing);
    co_return id;
}

QCoro::Task<CompanySaveResult> CompanyFormService::finishSave(CompanySaveRequest request, QString companyId)
{
    CompanySaveResult result;
    result.companyId = companyId;
    result.primaryEmployeeId = request.primaryEmployeeId;
    result.savedTexts = request.texts;
    // A blank name writes no employee and leaves a stored primary employee as it is; its
    // texts are not saved either.
    if (request.texts.value(QStringLiteral("emp_full_name")).trimmed().isEmpty()) {
        // Putting the earlier texts back keeps the edits pending. Say the saved name is "Ann" and
        // phone "1", and the form now has a blank name and "2": the saved phone stays "1", so a
        // later save with the name typed in again still sees the phone as changed and writes it.
        for (const auto &[key, column] : employeeFields()) {
            if (request.texts.contains(key))
                result.savedTexts.insert(key, request.savedTexts.value(key));
        }
    } else {
        auto writing = writePrimaryEmployee(request, companyId);
        result.primaryEmployeeId = co_await std::move(writing);
    }
    // Reached only when the employee write did not throw; after a throw the company row stays
    // written, but nothing is published.
    auto reading = m_companies.byId(companyId);
    result.profile = co_await std::move(reading);
    if (result.profile) {
        // The row as it now stands: a form older than the row never renames the company.
        auto publishing = m_server.publishProfile(companyId, publishedTexts(*result.profile));
        const CompanyPublication published = co_await std::move(publishing);
        result.profileNotPublished = published == CompanyPublication::Failed;
    }
    // Judged by the row read back, not by makeActive, so saving a company that was active already
    // counts too. A publication reported as failed does not prevent it.
    if (result.profile && result.profile->isActive)
        m_server.activeCompanySaved();
    co_return result;
}

} // namespace kelmor
