#pragma once

#include "features/company_branding/application/company_server_link.h"

namespace kelmor {

class CompanyAdminState;
class CompanyLogoSyncService;
class SyncController;
class SyncService;

// Publishes what the company form saved to the company's sync server: only when the
// device is signed in with a company on the server (`SyncService::isConfigured`), the
// account administers it (`CompanyAdminState`) and the company saved is that company's
// row here (`SyncService::isBoundCompany`); another company, active or not, is this
// device's own. The profile goes through the stored
// session's client (`SyncService::api`), the logo through `CompanyLogoSyncService`. A
// failure of any kind is answered as Failed, never thrown: the local save stands.
class CompanyPublisher : public CompanyServerLink {
public:
    CompanyPublisher(SyncService &sync, CompanyAdminState &admin, CompanyLogoSyncService &logos,
                     SyncController &controller);

    QCoro::Task<CompanyPublication> publishProfile(QString companyId, CompanyProfileTexts profile) override;
    QCoro::Task<CompanyPublication> publishLogo(QString companyId, std::optional<QString> storedPath) override;
    void activeCompanySaved() override;

private:
    QCoro::Task<bool> isDue(QString companyId);

    SyncService &m_sync;
    CompanyAdminState &m_admin;
    CompanyLogoSyncService &m_logos;
    SyncController &m_controller;
};

} // namespace kelmor
