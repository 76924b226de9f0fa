#pragma once

#include "core/sync/change_recorder.h"
#include "features/company_branding/data/company_profile.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// What a company is saved with besides its name. A colour that is none or blank is saved
// as its default colour, so an edit passes the current colours; a logo path or type that
// is none keeps the stored one.
struct CompanyProfileChanges {
    std::optional<QString> inn = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> website = std::nullopt;
    std::optional<QString> logoOriginalPath = std::nullopt;
    std::optional<QString> logoOptimizedPath = std::nullopt;
    std::optional<CompanyLogoType> logoType = std::nullopt;
    std::optional<QString> brandPrimaryColor = std::nullopt;
    std::optional<QString> brandAccentColor = std::nullopt;
    bool makeActive = false;
    // False for what the company's server already holds (a logo taken from it): written
    // on this device alone, with nothing queued to be sent.
    bool queueForSync = true;
};

// The `companies` table as company profiles. At most one live company is flagged active:
// flagging one clears the others in the same transaction. Every write and its change
// records form one transaction; deletes are soft.
class CompanyProfileRepository {
public:
    explicit CompanyProfileRepository(AppDatabase &database);

    // The flagged live company, else the live one updated last; none without companies.
    QCoro::Task<std::optional<CompanyProfile>> active();
    // Only a flagged live company.
    QCoro::Task<std::optional<CompanyProfile>> chosen();
    // The same company's row as stored, every column (the PDF's branding reads columns
    // that a profile does not carry).
    QCoro::Task<std::optional<ColumnMap>> chosenRow();
    QCoro::Task<std::optional<CompanyProfile>> byId(QString id);
    // A soft-deleted row of this id is stored.
    QCoro::Task<bool> isDeleted(QString id);
    // Live companies, the active one first, then the most recently updated first.
    QCoro::Task<QList<CompanyProfile>> list();

    // Makes this company the only active one.
    QCoro::Task<> setActive(QString id);
    // Inserts (no id, or an id without a row) or updates a company and returns its id.
    // Throws InvalidArgumentError ("name", "Company name is required") for a blank name.
    QCoro::Task<QString> save(std::optional<QString> id, QString name, CompanyProfileChanges changes = {});
    // Forgets the logo paths (type "unknown"); the files stay.
    QCoro::Task<> clearLogo(QString id);
    // Soft-deletes the company; its logo files stay.
    QCoro::Task<> deleteCompany(QString id);

private:
    QCoro::Task<std::optional<CompanyProfile>> selectOne(QString sql, QVariantList params);

    AppDatabase &m_database;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
