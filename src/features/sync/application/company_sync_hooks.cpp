#include "features/sync/application/company_sync_hooks.h"

#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_service.h"

namespace kelmor {

std::optional<CompanyProfile> matchLocalCompany(const QList<CompanyProfile> &companies, const CompanySummary &summary)
{
    if (companies.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> inn = normalizeServerInn(summary.inn)) {
        for (const CompanyProfile &company : companies) {
            if (normalizeServerInn(company.inn) == inn)
                return company;
        }
    }
    const QString name = summary.name.trimmed().toLower();
    for (const CompanyProfile &company : companies) {
        if (company.name.trimmed().toLower() == name)
            return company;
    }
    return std::nullopt;
}

CompanySyncHooks::CompanySyncHooks(CompanyProfileRepository &companies, LogoAccess logos)
    : m_companies(companies), m_logos(std::move(logos))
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
    auto readingChosen = m_companies.chosen();
    std::optional<CompanyProfile> target = co_await std::move(readingChosen);
    if (!target) {
        auto listing = m_companies.list();
        const QList<CompanyProfile> companies = co_await std::move(listing);
        target = matchLocalCompany(companies, summary);
    }

    // Without a local company that stands for it, the server company becomes one: a row
    // of its own like a company made by hand, so the documents that name it find it on
    // every device the row reaches.
    CompanyProfileChanges changes;
    changes.inn = summary.inn;
    changes.address = summary.address;
    changes.phone = summary.phone;
    changes.email = summary.email;
    changes.website = summary.website;
    changes.brandPrimaryColor = summary.brandPrimaryColor;
    changes.brandAccentColor = summary.brandAccentColor;
    changes.makeActive = true;
    const bool made = !target;
    auto saving = m_companies.save(made ? std::nullopt : std::optional<QString>(target->id), summary.name, changes);
    const QString id = co_await std::move(saving);
    auto adopting = m_logos().adopt(summary, id, made ? LogoHolder::NewCompany : LogoHolder::KnownCompany);
    co_await std::move(adopting);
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
    auto activating = m_companies.setActive(companies.first().id);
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
