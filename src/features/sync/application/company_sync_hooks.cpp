#include "features/sync/application/company_sync_hooks.h"

#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"

namespace kelmor {

CompanySyncHooks::CompanySyncHooks(AppDatabase &database, SyncConfigStore &store,
                                   CompanyProfileRepository &companies, LogoAccess logos)
    : m_database(database), m_store(store), m_companies(companies), m_logos(std::move(logos))
{
}

void CompanySyncHooks::install(SyncService &service) const
{
    const CompanySyncHooks hooks = *this;
    service.setOnCompanySelected([hooks](CompanySummary summary) { return hooks.onCompanySelected(std::move(summary)); });
    service.setAfterPullActivateCompany([hooks] { return hooks.afterPullActivateCompany(); });
    service.setAfterPullPublishLogo([hooks] { return hooks.afterPullPublishLogo(); });
}

QCoro::Task<> CompanySyncHooks::onCompanySelected(CompanySummary summary) const
{
    auto settling = OrganisationCompany(m_database).settle(summary);
    const SettledCompany settled = co_await std::move(settling);
    auto remembering = m_store.setCompanyRowId(settled.id);
    co_await std::move(remembering);

    // A company without a logo file takes the server's logo whatever hash the device
    // remembered.
    try {
        auto adopting = m_logos().adopt(summary, settled.id,
                                        settled.holdsLogo ? LogoHolder::KnownCompany : LogoHolder::NewCompany);
        co_await std::move(adopting);
    } catch (...) {
        // The company stands without the server's logo; the next binding fetches it.
    }
}

QCoro::Task<> CompanySyncHooks::afterPullActivateCompany() const
{
    auto readingChosen = m_companies.chosen();
    if (co_await std::move(readingChosen))
        co_return;
    auto listing = m_companies.list();
    const QList<CompanyProfile> companies = co_await std::move(listing);
    if (companies.size() != 1)
        co_return;
    auto activating = OrganisationCompany(m_database).activate(companies.first().id);
    co_await std::move(activating);
}

QCoro::Task<> CompanySyncHooks::afterPullPublishLogo() const
{
    auto readingChosen = m_companies.chosen();
    const std::optional<CompanyProfile> active = co_await std::move(readingChosen);
    if (!active)
        co_return;
    auto publishing = m_logos().publishPending(active->id);
    co_await std::move(publishing);
}

} // namespace kelmor
