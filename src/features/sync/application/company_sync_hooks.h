#pragma once

#include "features/company_branding/data/company_profile.h"
#include "features/sync/domain/sync_dtos.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kelmor {

class CompanyLogoSyncService;
class CompanyProfileRepository;
class SyncService;

// The local company that stands for a server company: the first with the same tax
// number (both normalised), else the first with the same name (trimmed, any case).
std::optional<CompanyProfile> matchLocalCompany(const QList<CompanyProfile> &companies, const CompanySummary &summary);

// The id of the local company made for a server company when the company has none: the
// same on every device, so devices that join at the same moment make one row, not one
// each.
QString companyIdForServerCompany(const QString &orgId);

// What ties the sync service to the local company profiles: once the first pull after
// a binding (sign-in, joining, the company binding) has brought the company's rows, the
// server company becomes the active local company with the server's profile and logo;
// after every pull the only company becomes active when none is, and the active
// company's changed logo is published.
class CompanySyncHooks {
public:
    // The logo service is reached only when a hook needs it.
    using LogoAccess = std::function<CompanyLogoSyncService &()>;

    CompanySyncHooks(CompanyProfileRepository &companies, LogoAccess logos);

    // Installs the three hooks; the service must not outlive the repository.
    void install(SyncService &service) const;

    // The matching company (the company's own row among them), else the chosen one, else
    // a new one under `companyIdForServerCompany` takes the summary's profile, becomes
    // active and adopts the server's logo. A soft-deleted row of that id means the
    // company's users deleted it: nothing is made then.
    QCoro::Task<> onCompanySelected(CompanySummary summary) const;
    // With no company flagged active and exactly one company, that one becomes active.
    QCoro::Task<> afterPullActivateCompany() const;
    // Publishes the active company's logo when it changed.
    QCoro::Task<> afterPullPublishLogo() const;

private:
    CompanyProfileRepository &m_companies;
    LogoAccess m_logos;
};

} // namespace kelmor
