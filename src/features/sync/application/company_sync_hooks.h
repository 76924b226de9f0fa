#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kelmor {

class AppDatabase;
class CompanyLogoSyncService;
class CompanyProfileRepository;
class LogoStorageService;
class SyncConfigStore;
class SyncService;
struct CompanyFold;

// What ties the sync service to the local company profiles: once the first pull after
// a binding (sign-in, joining, the company binding) has brought the company's rows, the
// server company's one local row is settled (`OrganisationCompany`) and takes the
// server's logo; before every push the copies of that row made since fold into it; after
// every pull the only company becomes active when none is, and the bound company's
// changed logo is published. Logo files follow their rows once the fold committed (the
// note of the companies that joined and the journal's entries commit with the fold).
class CompanySyncHooks {
public:
    // The logo service is reached only when a hook needs it.
    using LogoAccess = std::function<CompanyLogoSyncService &()>;

    CompanySyncHooks(AppDatabase &database, SyncConfigStore &store, CompanyProfileRepository &companies,
                     LogoStorageService &logoFiles, LogoAccess logos);

    // Installs the hooks; the service must not outlive the repository.
    void install(SyncService &service) const;

    // Settles the server company's local row and adopts the server's logo into it (a failed
    // adoption leaves it to the next binding).
    QCoro::Task<> onCompanySelected(CompanySummary summary) const;
    // Folds into the bound row `id` the copies of it made since the binding.
    QCoro::Task<> foldCompanyCopies(QString id) const;
    // With no company flagged active and exactly one company, that one becomes active.
    QCoro::Task<> afterPullActivateCompany() const;
    // Publishes the bound company's logo when it changed.
    QCoro::Task<> afterPullPublishLogo() const;

private:
    // The logo files of a fold into the row `id`, once its rows are committed.
    QCoro::Task<> finishFold(CompanyFold fold, QString id) const;

    AppDatabase &m_database;
    SyncConfigStore &m_store;
    CompanyProfileRepository &m_companies;
    LogoStorageService &m_logoFiles;
    LogoAccess m_logos;
};

} // namespace kelmor
