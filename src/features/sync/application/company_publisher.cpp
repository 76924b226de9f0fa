/*
 * Sends a saved company profile or logo to the sync server when this device may do so, and reports
 * the outcome as a value. Both publish methods ask isDue first and send nothing when it answers
 * false. They ask it inside their try block, so an error in the checks gives Failed, not NotDue.
 * The tasks take their arguments by value, which keeps them valid in the coroutine frame across
 * each wait.
 */
#include "features/sync/application/company_publisher.h"

#include "features/sync/application/company_admin_state.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_api_client.h"

namespace kelmor {

CompanyPublisher::CompanyPublisher(SyncService &sync, CompanyAdminState &admin, CompanyLogoSyncService &logos,
                                   SyncController &controller)
    : m_sync(sync), m_admin(admin), m_logos(logos), m_controller(controller)
{
}

QCoro::Task<bool> CompanyPublisher::isDue(QString companyId)
{
    auto configured = m_sync.isConfigured();
    const bool signedInWithCompany = co_await std::move(configured);
    if (!signedInWithCompany)
        co_return false;
    // Asked only once a signed-in session is known; the first condition that fails ends the
    // checks, and the later ones are not run.
    auto admin = m_admin.current();
    if (!co_await std::move(admin))
        co_return false;
    auto bound = m_sync.isBoundCompany(companyId);
    const bool organisations = co_await std::move(bound);
    co_return organisations;
}

QCoro::Task<CompanyPublication> CompanyPublisher::publishProfile(QString companyId, CompanyProfileTexts profile)
{
    try {
        auto asking = isDue(companyId);
        const bool due = co_await std::move(asking);
        if (!due)
            co_return CompanyPublication::NotDue;
        SyncJson body = SyncJson::object();
        body["name"] = profile.name.toStdString();
        body["inn"] = profile.inn.toStdString();
        body["address"] = profile.address.toStdString();
        body["phone"] = profile.phone.toStdString();
        body["email"] = profile.email.toStdString();
        body["website"] = profile.website.toStdString();
        body["brand_primary_color"] = profile.brandPrimaryColor.toStdString();
        body["brand_accent_color"] = profile.brandAccentColor.toStdString();
        auto building = m_sync.api();
        const SyncApiClient client = co_await std::move(building);
        // The client is a local of this coroutine, so it stays alive in the frame until the
        // request has finished; body is moved from here and must not be used afterwards.
        auto sending = client.updateCompanyProfile(std::move(body));
        co_await std::move(sending);
    } catch (...) {
        co_return CompanyPublication::Failed;
    }
    co_return CompanyPublication::Published;
}

QCoro::Task<CompanyPublication> CompanyPublisher::publishLogo(QString companyId, std::optional<QString> storedPath)
{
    try {
        auto asking = isDue(companyId);
        const bool due = co_await std::move(asking);
        if (!due)
            co_return CompanyPublication::NotDue;
        // No path means the company has no logo now, so the server's is cleared; a path that is
        // present, even an empty string, goes to upload.
        if (storedPath) {
            auto uploading = m_logos.upload(*storedPath);
            co_await std::move(uploading);
        } else {
            auto clearing = m_logos.clear();
            co_await std::move(clearing);
        }
    } catch (...) {
        co_return CompanyPublication::Failed;
    }
    co_return CompanyPublication::Published;
}

void CompanyPublisher::activeCompanySaved()
{
    m_controller.ensureSyncReadyInBackground();
}

} // namespace kelmor
