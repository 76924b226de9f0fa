/*
 * Connects the sync service's events to the local company rows and their logo files. The install
 * method hands the service four callbacks; two of them work on company rows through
 * OrganisationCompany and then share finishFold, which brings the logo files in line. The other
 * two run after a pull: one may activate the only company, the other offers the bound company's
 * logo for publishing. Only the file work and the logo adoption swallow their errors; other
 * failures reach whoever awaits the task.
 */
#include "features/sync/application/company_sync_hooks.h"

#include "features/company_branding/application/company_logo_changes.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"

namespace kelmor {

CompanySyncHooks::CompanySyncHooks(AppDatabase &database, SyncConfigStore &store, CompanyProfileRepository &companies,
                                   LogoStorageService &logoFiles, LogoAccess logos)
    : m_database(database), m_store(store), m_companies(companies), m_logoFiles(logoFiles), m_logos(std::move(logos))
{
}

void CompanySyncHooks::install(SyncService &service) const
{
    // The callbacks capture a copy, so this object may be gone when they run, but the objects
    // behind its references must still exist. A running task holds only a pointer to the captured
    // copy, so the stored callback must outlive it.
    const CompanySyncHooks hooks = *this;
    service.setOnCompanySelected([hooks](CompanySummary summary) { return hooks.onCompanySelected(std::move(summary)); });
    service.setFoldCompanyCopies([hooks](QString id) { return hooks.foldCompanyCopies(std::move(id)); });
    service.setAfterPullActivateCompany([hooks] { return hooks.afterPullActivateCompany(); });
    service.setAfterPullPublishLogo([hooks] { return hooks.afterPullPublishLogo(); });
}

QCoro::Task<> CompanySyncHooks::onCompanySelected(CompanySummary summary) const
{
    auto settling = OrganisationCompany(m_database).settle(summary);
    const SettledCompany settled = co_await std::move(settling);
    // Comes before adoption, so a logo moved from a folded copy cannot arrive after the server's
    // logo has been taken.
    auto finishing = finishFold(settled.fold, settled.id);
    co_await std::move(finishing);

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

QCoro::Task<> CompanySyncHooks::foldCompanyCopies(QString id) const
{
    auto folding = OrganisationCompany(m_database).foldCopies(id);
    const CompanyFold fold = co_await std::move(folding);
    auto finishing = finishFold(fold, id);
    co_await std::move(finishing);
}

QCoro::Task<> CompanySyncHooks::finishFold(CompanyFold fold, QString id) const
{
    if (fold.empty())
        co_return;
    // The rows are committed: a file that cannot be moved or removed costs disk space only.
    if (fold.logoMovedFrom) {
        // Has its own try block, as does each deletion below, so one failed file operation does
        // not stop the next.
        try {
            auto moving = moveCompanyLogo(&m_companies, &m_logoFiles, *fold.logoMovedFrom, id);
            co_await std::move(moving);
        } catch (...) {
        }
    }
    for (const QString &gone : std::as_const(fold.droppedLogoFolders)) {
        try {
            auto removing = m_logoFiles.deleteLogoFiles(gone);
            co_await std::move(removing);
        } catch (...) {
        }
    }
}

QCoro::Task<> CompanySyncHooks::afterPullActivateCompany() const
{
    auto readingChosen = m_companies.chosen();
    if (co_await std::move(readingChosen))
        co_return;
    auto listing = m_companies.list();
    const QList<CompanyProfile> companies = co_await std::move(listing);
    // With none or several there is no single candidate, and first() needs a list that is not
    // empty.
    if (companies.size() != 1)
        co_return;
    auto activating = m_companies.setActive(companies.first().id);
    co_await std::move(activating);
}

QCoro::Task<> CompanySyncHooks::afterPullPublishLogo() const
{
    // The organisation's row, whichever company the device brands its documents with.
    auto readingBound = m_store.companyRowId();
    const std::optional<QString> bound = co_await std::move(readingBound);
    if (!bound)
        co_return;
    // Reached only with a bound row, so an unbound device never asks for the logo service here.
    auto publishing = m_logos().publishPending(*bound);
    co_await std::move(publishing);
}

} // namespace kelmor
