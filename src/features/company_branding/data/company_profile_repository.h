#pragma once

#include "core/sync/change_recorder.h"
#include "features/company_branding/data/company_profile.h"
#include "features/directories/data/directory_scope.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class SqlConnection;

// Makes the company `id` the only one flagged active, inside the caller's transaction. The
// flag is this device's own choice: nothing is queued for synchronisation and no row's
// `updated_at` moves, so no other device's copy of a company changes by it.
void activateCompanyIn(SqlConnection &connection, const QString &id);

// The company in use, read inside the caller's transaction: the live company flagged
// active, else the live one updated last; none without companies. The one meaning of "the
// active company" for the dashboard, new documents, the PDF's branding and the binding to
// a server company.
std::optional<SqlRow> companyInUseIn(SqlConnection &connection);

// What a company is saved with besides its name. For a row that exists, a value that is
// none keeps the stored one, so a caller names only what it changes (the company form
// passes the fields its user changed, a logo change the logo alone); a new row takes none
// as no value, its colours as the defaults and its logo type as "unknown". A text given
// blank is stored as none, a colour given blank as its default colour, the tax number as
// it is kept (`storedInn`).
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
    // on this device alone, with nothing queued to be sent and `updated_at` as it was.
    bool queueForSync = true;
};

// The `companies` table as company profiles. At most one live company is flagged active:
// flagging one clears the others in the same transaction, and the flag is never sent.
// Every write and its change records form one transaction; deletes are soft. An id that
// was folded into another company or re-keyed (synchronisation's binding) stands for the
// row it became in every write.
class CompanyProfileRepository {
public:
    explicit CompanyProfileRepository(AppDatabase &database);

    // The company in use (`companyInUseIn`).
    QCoro::Task<std::optional<CompanyProfile>> active();
    // The same company's row as stored, every column (the PDF's branding reads columns
    // that a profile does not carry).
    QCoro::Task<std::optional<ColumnMap>> activeRow();
    // Only a flagged live company.
    QCoro::Task<std::optional<CompanyProfile>> chosen();
    QCoro::Task<std::optional<CompanyProfile>> byId(QString id);
    // A soft-deleted row of this id is stored.
    QCoro::Task<bool> isDeleted(QString id);
    // Live companies of `scope` (the company list: `DirectoryScope::device()`), the active
    // one first, then the most recently updated first.
    QCoro::Task<QList<CompanyProfile>> list(DirectoryScope scope);
    // Every live company, whatever its organisation (the sync's own steps).
    QCoro::Task<QList<CompanyProfile>> list();

    // Makes this company the only active one; nothing is queued.
    QCoro::Task<> setActive(QString id);
    // The id of the row `id` stands for now (itself unless it was folded or re-keyed).
    QCoro::Task<QString> currentId(QString id);
    // The company is the row this device is bound to on the sync server: deleting it would
    // delete it for the whole company.
    QCoro::Task<bool> isBound(QString id);
    // Inserts (no id, or an id without a row) or updates a company and returns its id, the
    // row the id stands for now. An update writes only the values given (the name too:
    // none keeps it) onto that row; when they hold what it holds, nothing is written and
    // nothing queued (with `makeActive` the flag alone, as `activateCompanyIn`). Throws
    // InvalidArgumentError ("name", "Company name is required") for a blank name, or none
    // for a new row.
    QCoro::Task<QString> save(std::optional<QString> id, std::optional<QString> name,
                              CompanyProfileChanges changes = {});
    // Points the row at its logo files after they moved to another folder: the paths are
    // this device's own, so nothing is queued and `updated_at` stays.
    QCoro::Task<> relocateLogo(QString id, std::optional<QString> originalPath, std::optional<QString> optimizedPath);
    // Forgets the logo paths (type "unknown"); the files stay. Without `queueForSync`
    // (the server's logo is gone already) nothing is queued and `updated_at` stays.
    QCoro::Task<> clearLogo(QString id, bool queueForSync = true);
    // Soft-deletes the company; its logo files stay. Throws BoundCompanyDeletion for the
    // bound company.
    QCoro::Task<> deleteCompany(QString id);

private:
    QCoro::Task<std::optional<CompanyProfile>> selectOne(QString sql, QVariantList params);

    AppDatabase &m_database;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
