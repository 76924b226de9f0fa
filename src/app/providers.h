#pragma once

#include "app/app_repositories.h"
#include "app/company_admin_state.h"
#include "app/provider.h"
#include "core/diagnostics/error_reporting.h"
#include "core/l10n/locale_controller.h"
#include "core/platform/connectivity_source.h"
#include "core/platform/share_sink.h"
#include "core/platform/system_opener.h"
#include "core/release/app_info_service.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "core/theme/theme_controller.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/excel/data/excel_file_share_service.h"
#include "features/excel/presentation/excel_file_picker.h"
#include "features/pdf/data/pdf_share_service.h"
#include "features/pilot/application/known_issues_service.h"
#include "features/security/startup_service.h"
#include "features/settings/presentation/backup_file_picker.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/local_data_revision.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "features/sync/peer/peer_repository.h"

#include <QString>

namespace kelmor {

class PeerHostController;
class PeerLinkController;

// The services of the screens, each made on first use and kept for the process. The
// data side comes from the AppRepositories given at start-up; the rest is made here.
// Tests override a provider before its first read.
class Providers {
public:
    explicit Providers(AppRepositories &repositories);
    ~Providers();

    Providers(const Providers &) = delete;
    Providers &operator=(const Providers &) = delete;

    AppRepositories &repositories() { return m_repositories; }
    AppDatabase &appDatabase() { return m_repositories.database(); }
    AppPreferencesRepository &appPreferencesRepository() { return m_repositories.preferences(); }
    LocalAccessRepository &localAccessRepository() { return m_repositories.localAccess(); }
    ErrorLogService &errorLogService() { return m_repositories.errorLog(); }
    PdfLifecycleService &pdfLifecycleService() { return m_repositories.pdfLifecycle(); }
    DocumentRepository &documentRepository() { return m_repositories.documents(); }
    DocumentCreationService &documentCreationService() { return m_repositories.documentCreation(); }
    ExcelImportService &excelImportService() { return m_repositories.excelImport(); }
    ImportApplyService &importApplyService() { return m_repositories.importApply(); }
    ImportLogRepository &importLogRepository() { return m_repositories.importLogs(); }
    ExcelExportService &excelExportService() { return m_repositories.excelExport(); }
    const ExcelTemplateService &excelTemplateService() const { return m_repositories.excelTemplates(); }
    BackupService &backupService() { return m_repositories.backup(); }
    // Waits for a running sync cycle and keeps the next ones waiting while it runs; the
    // device signs out when the restored data belong to another account.
    RestoreService &restoreService() { return m_repositories.restore(); }
    // Writes and removes the demo set (settings screen).
    DemoDataService &demoDataService() { return m_repositories.demoData(); }
    // The diagnostics report (status screen, feedback) and its JSON export (settings screen).
    DiagnosticsService &diagnosticsService() { return m_repositories.diagnostics(); }
    // The checks of the readiness screen; its trial backup goes through the backup service.
    PilotReadinessService &pilotReadinessService() { return m_repositories.pilotReadiness(); }
    TestScenarioService &testScenarioService() { return m_repositories.testScenario(); }
    TestRatingService &testRatingService() { return m_repositories.testRating(); }
    // The tester's feedback file, with the diagnostics report and the journal on request.
    FeedbackExportService &feedbackExportService() { return m_repositories.feedbackExport(); }

    // The service address: the default of "sync_base_url", a build setting.
    QString serviceBaseUrl() const { return m_serviceBaseUrl; }
    void setServiceBaseUrl(const QString &url)
    {
        m_serviceBaseUrl = url;
        m_repositories.pdfLifecycle().setServiceBaseUrl(url);
    }

    Provider<CredentialStore> credentialStoreProvider;
    Provider<SyncConfigStore> syncConfigStoreProvider;
    Provider<SyncSessionGate> syncSessionGateProvider;
    Provider<StartupService> startupServiceProvider;
    // The machine's connection kinds, from the platform's network information.
    Provider<ConnectivitySource> connectivityProvider;
    // Automatic runs on resume, regained network, completed document and interval.
    Provider<AutoSyncCoordinator> autoSyncCoordinatorProvider;
    // Sign-in and out, company binding and the sync cycle; files received by hash go to
    // the data root's "sync_blobs".
    // The company hooks tie it to the local profiles: the server's company and logo are
    // adopted at sign-in; after each pull the only company becomes active and the
    // active company's changed logo is published.
    Provider<SyncService> syncServiceProvider;
    // Publishes and adopts the company logo by content hash.
    Provider<CompanyLogoSyncService> companyLogoSyncProvider;
    // Reads the update feed under the service address (never the user's sync server).
    Provider<UpdateChecker> updateCheckerProvider;
    // The update status, checked when a screen first watches it; the sync controller
    // asks for a new check after a sync and on resume, at most hourly.
    Provider<UpdateStatusHolder> updateStatusProvider;
    // The running build's name, version and build number.
    Provider<AppInfoService> appInfoServiceProvider;
    // The fixed list of known limitations shown to testers.
    Provider<KnownIssuesService> knownIssuesServiceProvider;
    // The screens' way into synchronisation: visible runs, their state, the account.
    Provider<SyncController> syncControllerProvider;
    Provider<CompanyAdminState> isCompanyAdminProvider;
    Provider<LocaleController> localeProvider;
    Provider<ThemeController> themeModeProvider;
    // Reads the photo quality at every pick, so a changed preference applies to the next one.
    Provider<PhotoPickerService> photoPickerServiceProvider;
    // Chooses one image file and hands its path over untouched (a company logo keeps its
    // format and transparency).
    Provider<ImagePicker> logoPickerProvider;
    // Platform seams: opening files and addresses with the system, and the share sheet.
    Provider<SystemOpener> systemOpenerProvider;
    Provider<ShareSink> shareSinkProvider;
    Provider<PdfShareService> pdfShareServiceProvider;
    Provider<ExcelFileShareService> excelFileShareServiceProvider;
    // The open-file dialog of the import screen (a fixture path in tests).
    Provider<ExcelFilePicker> excelFilePickerProvider;
    // The open-file dialog of the settings screen's restore ("ZIP (*.zip)").
    Provider<BackupFilePicker> backupFilePickerProvider;
    // How the document screens journal a failed action and pick its message.
    Provider<ErrorReporting> errorReportingProvider;
    // Raised when rows from another device were applied here; the history reloads on it.
    Provider<LocalDataRevision> localDataRevisionProvider;
    // The row and file store of the exchange with another device on the local network,
    // one for the process: the host and the client share it.
    Provider<PeerRepository> peerRepositoryProvider;
    // Access for other devices on this one: open until closed or the end of the process,
    // closed while a restore replaces the data.
    Provider<PeerHostController> peerHostControllerProvider;
    // One exchange at a time with another device.
    Provider<PeerLinkController> peerLinkControllerProvider;

private:
    AppRepositories &m_repositories;
    QString m_serviceBaseUrl;
};

} // namespace kelmor
