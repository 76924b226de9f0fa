#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kelmor {

class AppDatabase;
class CompanyLogoSyncService;
class CompanyProfileRepository;
class SyncConfigStore;
class SyncService;

// What ties the sync service to the local company profiles: once the first pull after
// a binding (sign-in, joining, the company binding) has brought the company's rows, the
// server company's one local row is settled (`OrganisationCompany`), becomes active and
// takes the server's logo; after every pull the only company becomes active when none
// is, and the active company's changed logo is published.
class CompanySyncHooks {
public:
    // The logo service is reached only when a hook needs it.
    using LogoAccess = std::function<CompanyLogoSyncService &()>;

    CompanySyncHooks(AppDatabase &database, SyncConfigStore &store, CompanyProfileRepository &companies,
                     LogoAccess logos);

    // Installs the three hooks; the service must not outlive the repository.
    void install(SyncService &service) const;

    // Settles the server company's local row, remembers it as the company's row and
    // adopts the server's logo into it (a failed adoption leaves it to the next binding).
    QCoro::Task<> onCompanySelected(CompanySummary summary) const;
    // With no company flagged active and exactly one company, that one becomes active.
    QCoro::Task<> afterPullActivateCompany() const;
    // Publishes the active company's logo when it changed.
    QCoro::Task<> afterPullPublishLogo() const;

private:
    AppDatabase &m_database;
    SyncConfigStore &m_store;
    CompanyProfileRepository &m_companies;
    LogoAccess m_logos;
};

} // namespace kelmor
