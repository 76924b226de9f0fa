#pragma once

#include "core/providers/core_providers.h"
#include "features/company_branding/company_providers.h"
#include "features/data_maintenance/data_maintenance_providers.h"
#include "features/directories/directory_providers.h"
#include "features/documents/document_providers.h"
#include "features/excel/excel_providers.h"
#include "features/pdf/pdf_providers.h"
#include "features/pilot/pilot_providers.h"
#include "features/security/security_providers.h"
#include "features/settings/settings_providers.h"
#include "features/sync/sync_providers.h"

#include <QObject>
#include <QString>

namespace kelmor {

class AppRepositories;

// The composition root of the screens' services: each feature declares the providers it
// offers in its own header, and this object holds one set of each and gives every
// provider its factory. The data side comes from the AppRepositories given at start-up;
// the rest is made on first read and kept for the process. A screen is handed only the
// sets it reads. Tests override a provider before its first read.
class Providers {
public:
    explicit Providers(AppRepositories &repositories);
    ~Providers();

    Providers(const Providers &) = delete;
    Providers &operator=(const Providers &) = delete;

    // The service address, also the one the PDFs' QR codes carry.
    void setServiceBaseUrl(const QString &url);

    // In the features' layer order, lowest first.
    CoreProviders core;
    DirectoryProviders directories;
    CompanyProviders companies;
    SyncProviders sync;
    SecurityProviders security;
    ExcelProviders excel;
    DocumentProviders documents;
    PdfProviders pdf;
    DataMaintenanceProviders dataMaintenance;
    SettingsProviders settings;
    PilotProviders pilot;

private:
    AppRepositories &m_repositories;
    // The receiver of the data side's signals that providers answer; it goes before the
    // providers do, and its connections with it.
    QObject m_signals;
};

} // namespace kelmor
