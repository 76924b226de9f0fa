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

// What ties the sync service to the local company profiles: a server company chosen
// at sign-in or on joining becomes the active local company with the server's profile
// and logo; after every pull the only company becomes active when none is, and the
// active company's changed logo is published.
class CompanySyncHooks {
public:
    // The logo service is reached only when a hook needs it.
    using LogoAccess = std::function<CompanyLogoSyncService &()>;

    CompanySyncHooks(CompanyProfileRepository &companies, LogoAccess logos);

    // Installs the three hooks; the service must not outlive the repository.
    void install(SyncService &service) const;

    // The chosen company, else the matching one, else a new company takes the summary's
    // profile, becomes active and adopts the server's logo.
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
