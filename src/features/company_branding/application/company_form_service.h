#pragma once

#include "features/company_branding/data/company_profile.h"
#include "features/company_branding/data/logo_storage_service.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelmor {

class CompanyProfileRepository;
class CompanyServerLink;
class DirectoryRepository;

// The company form's texts by field key: the profile's "name", "inn", "address", "phone",
// "email", "website", "brand_primary_color" and "brand_accent_color", the primary
// employee's "emp_full_name", "emp_position", "emp_phone" and "emp_email".
using CompanyFormTexts = QHash<QString, QString>;

// A stored company as the form shows it.
struct CompanyFormContent {
    std::optional<CompanyProfile> profile;
    std::optional<QString> primaryEmployeeId;
    // Only the texts of what is stored: none for an absent profile or employee.
    CompanyFormTexts texts;
};

// One save of the form.
struct CompanySaveRequest {
    // None: a new company.
    std::optional<QString> companyId;
    std::optional<QString> primaryEmployeeId;
    // The form's texts now.
    CompanyFormTexts texts;
    // The texts the form was read or last saved with. Of a stored company and a stored
    // primary employee only what differs from them (trimmed; a text missing here counts
    // as empty, one missing from `texts` as unchanged) is written, so a form opened before
    // another writer changed the row (a folding into the organisation's row, another
    // device's edit) leaves what its user did not touch as it is stored.
    CompanyFormTexts savedTexts;
    bool makeActive = false;
    // Told the company's id as soon as its row is written, before the steps after it:
    // a later step that fails leaves the company saved, and the next save updates it.
    std::function<void(const QString &companyId)> companyWritten;
};

// What a save did.
struct CompanySaveResult {
    QString companyId;
    std::optional<QString> primaryEmployeeId;
    // The form's texts that now count as saved: the request's, but the primary employee's
    // as they were when a blank name kept the employee from being written.
    CompanyFormTexts savedTexts;
    // Read back after the writes.
    std::optional<CompanyProfile> profile;
    // Due to go to the server, but the server did not take it.
    bool profileNotPublished = false;
};

// What a logo change did.
struct CompanyLogoResult {
    CompanySaveResult saved;
    // Below the recommended size (stored all the same).
    bool tooSmall = false;
    bool logoNotPublished = false;
};

// The company form's work (`CompanyEditScreen`): reading a company with its primary
// employee, saving both, changing the logo, each publication left to the server link.
// Every local write comes first and stands when a later step fails.
class CompanyFormService {
public:
    CompanyFormService(CompanyProfileRepository &companies, DirectoryRepository &directories, LogoStorageService &logos,
                       CompanyServerLink &server);

    QCoro::Task<CompanyFormContent> load(QString companyId);

    // Writes the company: a new one whole, a stored one only with the texts changed
    // against `savedTexts`, onto the row the company is now (the repository trims the
    // texts, stores blanks as none and blank colours as the defaults; a blank name fails).
    // Then the primary employee, only with a full name (a blank name leaves a stored
    // employee as it is): a new one whole, a stored one only with its changed texts, and
    // not at all when none changed. Then reads the row back, publishes the profile as the
    // row now stands (never the form's own texts, which may be older than the row), and
    // renews the server binding when the company is the active one. A failed write throws.
    QCoro::Task<CompanySaveResult> save(CompanySaveRequest request);

    // For a company already saved with `request`: stores `sourcePath` as the logo of the
    // row the company is now (new files beside the old ones; the row then names them, the
    // old ones go), completes the save as `save` does, and publishes the logo's full-size
    // file for that row. An unsupported or missing file, or a failed row write, throws
    // and leaves the old logo.
    QCoro::Task<CompanyLogoResult> replaceLogo(CompanySaveRequest request, QString sourcePath);

    struct LogoRemoval {
        std::optional<CompanyProfile> profile;
        bool notPublished = false;
    };
    // Forgets the logo in the row, removes its files, publishes the removal and reads the
    // profile back.
    QCoro::Task<LogoRemoval> deleteLogo(QString companyId);

private:
    // The row alone, with `logo` when a new one was stored.
    QCoro::Task<QString> writeCompany(CompanySaveRequest request, std::optional<StoredLogo> logo);
    // The row naming a newly stored logo: the commit of a logo replacement. `writtenId`
    // is told the row written.
    QCoro::Task<> writeLogoRow(CompanySaveRequest request, StoredLogo logo, std::shared_ptr<QString> writtenId);
    // A new primary employee whole, a stored one with its changed texts; answers its id.
    QCoro::Task<std::optional<QString>> writePrimaryEmployee(CompanySaveRequest request, QString companyId);
    // What follows the row: the primary employee, the new read, the publication.
    QCoro::Task<CompanySaveResult> finishSave(CompanySaveRequest request, QString companyId);

    CompanyProfileRepository &m_companies;
    DirectoryRepository &m_directories;
    LogoStorageService &m_logos;
    CompanyServerLink &m_server;
};

} // namespace kelmor
