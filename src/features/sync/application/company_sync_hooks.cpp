#include "features/sync/application/company_sync_hooks.h"

#include "core/common/uuid.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/sync_company_matcher.h"
#include "features/sync/application/sync_service.h"

namespace kelmor {
namespace {

// The namespace of the ids of companies made for a server company.
const QUuid kServerCompanyIds(QStringLiteral("4121db91-62f2-45c6-badb-bac0dd46ba00"));

// The server's value where it has one; else the company's own, which the server company
// never had (a company made on the server from this profile gets its name, tax number
// and contacts only), so the copy does not wipe it.
std::optional<QString> serverOrOwn(const std::optional<QString> &server, const std::optional<QString> &own)
{
    return server && !server->trimmed().isEmpty() ? server : own;
}

// The server company's profile over the target's, which becomes active.
CompanyProfileChanges serverProfileOver(const CompanySummary &summary, const std::optional<CompanyProfile> &target)
{
    const auto own = [&target](std::optional<QString> CompanyProfile::*field) {
        return target ? (*target).*field : std::nullopt;
    };
    CompanyProfileChanges changes;
    changes.inn = serverOrOwn(summary.inn, own(&CompanyProfile::inn));
    changes.address = serverOrOwn(summary.address, own(&CompanyProfile::address));
    changes.phone = serverOrOwn(summary.phone, own(&CompanyProfile::phone));
    changes.email = serverOrOwn(summary.email, own(&CompanyProfile::email));
    changes.website = serverOrOwn(summary.website, own(&CompanyProfile::website));
    changes.brandPrimaryColor = serverOrOwn(summary.brandPrimaryColor, own(&CompanyProfile::brandPrimaryColor));
    changes.brandAccentColor = serverOrOwn(summary.brandAccentColor, own(&CompanyProfile::brandAccentColor));
    changes.makeActive = true;
    return changes;
}

} // namespace

QString companyIdForServerCompany(const QString &orgId)
{
    return nameBasedUuid(kServerCompanyIds, orgId);
}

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
    // The company's own row has arrived with the pull when it has one: it goes first, so
    // that neither the chosen company nor a new row becomes a copy of it.
    auto listing = m_companies.list();
    const QList<CompanyProfile> companies = co_await std::move(listing);
    std::optional<CompanyProfile> target = matchLocalCompany(companies, summary);
    if (!target) {
        auto readingChosen = m_companies.chosen();
        target = co_await std::move(readingChosen);
    }
    const QString id = target ? target->id : companyIdForServerCompany(summary.orgId);
    if (!target) {
        auto checking = m_companies.isDeleted(id);
        if (co_await std::move(checking))
            co_return;
    }

    auto saving = m_companies.save(id, summary.name, serverProfileOver(summary, target));
    co_await std::move(saving);

    // A company without a logo file (made now, or the company's row as pulled) takes the
    // server's logo whatever hash the device remembered.
    const bool holdsLogo = target && !target->logoOriginalPath.value_or(QString()).isEmpty();
    try {
        auto adopting = m_logos().adopt(summary, id, holdsLogo ? LogoHolder::KnownCompany : LogoHolder::NewCompany);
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
