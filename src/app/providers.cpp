/*
 * Wires the application's services together. Providers first shares the objects that
 * AppRepositories holds, then gives the remaining providers factories. A factory reads its
 * dependencies from other providers when it runs, not when it is registered, so a factory may name
 * a provider that is set up further down. The lambdas capture references into Providers, which
 * therefore has to stay at one address while they are in use. The end of the constructor ties the
 * restore service to sync, the direct exchange and the refresh of the screens, and the destructor
 * takes its guards back.
 */
#include "app/providers.h"

#include "app/app_repositories.h"
#include "core/database/local_data_revision.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/l10n/locale_controller.h"
#include "core/platform/connectivity_source.h"
#include "core/platform/share_sink.h"
#include "core/platform/system_opener.h"
#include "core/release/app_info_service.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "core/storage/app_paths.h"
#include "core/theme/theme_controller.h"
#include "features/company_branding/application/company_form_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/documents/application/document_snapshot.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/presentation/file_dialog_image_picker.h"
#include "features/excel/data/excel_file_share_service.h"
#include "features/excel/presentation/excel_file_picker.h"
#include "features/pdf/data/pdf_share_service.h"
#include "features/pilot/application/known_issues_service.h"
#include "features/security/startup_service.h"
#include "features/settings/presentation/backup_file_picker.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/company_admin_state.h"
#include "features/sync/application/company_logo_sync_service.h"
#include "features/sync/application/company_publisher.h"
#include "features/sync/application/company_sync_hooks.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/keychain_credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/peer/peer_host.h"
#include "features/sync/peer/peer_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>

namespace kelmor {
namespace {

// The start-up journal entry: category "startup", screen "splash", the code as the
// message the user was shown.
QCoro::Task<> journalStartupFailure(ErrorLogService *log, StartupFailure failure)
{
    // `failure` is a by-value parameter, so it lives in the coroutine frame across the await;
    // `log` is a bare pointer and must outlive the task.
    ErrorLogRequest request;
    request.action = failure.action;
    request.category = QStringLiteral("startup");
    request.error = failure.technicalMessage;
    request.screen = QStringLiteral("splash");
    request.userMessage = failure.code;
    auto writing = log->log(request);
    co_await std::move(writing);
}

// The objects the data-side composition root built and keeps.
void shareRepositories(Providers &p, AppRepositories &r)
{
    // The shared objects stay with `r`, which must outlive these providers. They have to be in
    // place before a factory-made service is read: the error log, for example, is needed by error
    // reporting, the sync service, the peer repository and the start-up service.
    p.core.appDatabaseProvider.share(r.database());
    p.core.appPreferencesRepositoryProvider.share(r.preferences());
    p.core.errorLogServiceProvider.share(r.errorLog());
    p.directories.directoryRepositoryProvider.share(r.directories());
    p.companies.companyProfileRepositoryProvider.share(r.companyProfiles());
    p.companies.logoStorageServiceProvider.share(r.logoStorage());
    p.security.localAccessRepositoryProvider.share(r.localAccess());
    p.excel.excelImportServiceProvider.share(r.excelImport());
    p.excel.importApplyServiceProvider.share(r.importApply());
    p.excel.importLogRepositoryProvider.share(r.importLogs());
    p.excel.excelExportServiceProvider.share(r.excelExport());
    p.excel.excelTemplateServiceProvider.share(r.excelTemplates());
    p.documents.documentRepositoryProvider.share(r.documents());
    p.documents.documentCreationServiceProvider.share(r.documentCreation());
    p.documents.displayNameResolverProvider.share(r.displayNames());
    p.documents.defectRepositoryProvider.share(r.defects());
    p.documents.inspectionStageRepositoryProvider.share(r.inspectionStages());
    p.documents.workOrderRepositoryProvider.share(r.workOrders());
    p.documents.signatureRepositoryProvider.share(r.signatures());
    p.documents.photoRepositoryProvider.share(r.photos());
    p.documents.photoAnnotationServiceProvider.share(r.photoAnnotationService());
    p.pdf.pdfLifecycleServiceProvider.share(r.pdfLifecycle());
    p.dataMaintenance.backupServiceProvider.share(r.backup());
    p.dataMaintenance.restoreServiceProvider.share(r.restore());
    p.dataMaintenance.demoDataServiceProvider.share(r.demoData());
    p.dataMaintenance.diagnosticsServiceProvider.share(r.diagnostics());
    p.pilot.pilotReadinessServiceProvider.share(r.pilotReadiness());
    p.pilot.testScenarioServiceProvider.share(r.testScenario());
    p.pilot.testRatingServiceProvider.share(r.testRating());
    p.pilot.feedbackExportServiceProvider.share(r.feedbackExport());
}

void composeCore(CoreProviders &core)
{
    core.errorReportingProvider.setFactory(
        [&core] { return std::make_unique<ErrorReporting>(core.errorLogServiceProvider.read()); });
    core.connectivityProvider.setFactory([] {
        // The source starts following the system before it is handed out, so a reader does not
        // have to start it.
        auto source = std::make_unique<ConnectivitySource>();
        source->followSystem();
        return source;
    });
    core.localeProvider.setFactory(
        [&core] { return std::make_unique<LocaleController>(core.appPreferencesRepositoryProvider.read()); });
    core.themeModeProvider.setFactory(
        [&core] { return std::make_unique<ThemeController>(core.appPreferencesRepositoryProvider.read()); });
    core.systemOpenerProvider.setFactory([] { return std::make_unique<DesktopSystemOpener>(); });
    core.shareSinkProvider.setFactory(
        [&core] { return std::make_unique<DesktopShareSink>(core.systemOpenerProvider.read()); });
    core.appInfoServiceProvider.setFactory([] { return std::make_unique<AppInfoService>(); });
    // Rows received by sync, the direct exchange, demo data and restores are all given this one
    // object, so a screen has a single place to watch for changes made behind its back.
    core.localDataRevisionProvider.setFactory([] { return std::make_unique<LocalDataRevision>(); });
    // The address is passed as a function and looked up when the checker calls it, unlike the sync
    // service, which takes the address as a value when it is made.
    core.updateCheckerProvider.setFactory([&core] {
        return std::make_unique<UpdateChecker>(UpdateChecker::Options{[&core] { return core.serviceBaseUrl(); }});
    });
    // The checker is read inside the function, so making the holder does not make the checker; the
    // first check does.
    core.updateStatusProvider.setFactory([&core] {
        return std::make_unique<UpdateStatusHolder>([&core] { return core.updateCheckerProvider.read().check(); });
    });
}

void composeSync(SyncProviders &sync, CoreProviders &core, CompanyProviders &companies)
{
    // The config store reads this same provider and the main window listens to it for
    // persistenceUnavailable, so the notice concerns the very store that sync uses.
    sync.credentialStoreProvider.setFactory(
        [] { return std::make_unique<KeychainCredentialStore>(QStringLiteral("Kelmor")); });
    sync.syncConfigStoreProvider.setFactory([&sync, &core] {
        return std::make_unique<SyncConfigStore>(core.appDatabaseProvider.read(), sync.credentialStoreProvider.read());
    });
    // The sync service, the sync controller, the start-up service and the window's route guard
    // share this one gate, so they work from the same session state. A second instance would let
    // them disagree.
    sync.syncSessionGateProvider.setFactory([] { return std::make_unique<SyncSessionGate>(); });
    sync.syncServiceProvider.setFactory([&sync, &core, &companies] {
        // The service address is evaluated while this factory runs, so it must be set before the
        // first read. The blob folder is a function instead, and its path is worked out when the
        // service asks for it.
        auto service = std::make_unique<SyncService>(
            core.appDatabaseProvider.read(), sync.syncConfigStoreProvider.read(), &sync.syncSessionGateProvider.read(),
            []() -> QCoro::Task<QString> { co_return QDir(AppPaths::root()).filePath(QStringLiteral("sync_blobs")); },
            core.serviceBaseUrl(), &core.errorLogServiceProvider.read());
        // The hooks object is a temporary that ends with this statement, so nothing install leaves
        // on the service may refer back to it. The logo service is passed as a function so that it
        // is not built while this factory is still running. Installing before the return means
        // whoever gets the service from the provider finds the hooks already on it.
        CompanySyncHooks(core.appDatabaseProvider.read(), sync.syncConfigStoreProvider.read(),
                         companies.companyProfileRepositoryProvider.read(), companies.logoStorageServiceProvider.read(),
                         [&sync]() -> CompanyLogoSyncService & { return sync.companyLogoSyncProvider.read(); })
            .install(*service);
        // Rows a run received reach the screens as the direct exchange's do.
        LocalDataRevision *revision = &core.localDataRevisionProvider.read();
        // With `revision` as the context object, Qt drops the connection when either side is
        // destroyed, so the lambda cannot run on a dead pointer.
        QObject::connect(service.get(), &SyncService::rowsReceived, revision, [revision] { revision->bump(); });
        return service;
    });
    // Depends on the repositories and the config store but not on the sync service, so the
    // function given to CompanySyncHooks can build it without coming back into the factory above.
    sync.companyLogoSyncProvider.setFactory([&sync, &companies] {
        return std::make_unique<CompanyLogoSyncService>(companies.companyProfileRepositoryProvider.read(),
                                                        companies.logoStorageServiceProvider.read(),
                                                        sync.syncConfigStoreProvider.read());
    });
    // The first read also brings up the sync service and the update status holder. The host name
    // is passed as a function, so it is looked up when the controller asks and not fixed here.
    sync.syncControllerProvider.setFactory([&sync, &core, &companies] {
        return std::make_unique<SyncController>(sync.syncServiceProvider.read(), sync.syncConfigStoreProvider.read(),
                                                companies.companyProfileRepositoryProvider.read(),
                                                &sync.syncSessionGateProvider.read(), &core.updateStatusProvider.read(),
                                                [] { return QHostInfo::localHostName(); });
    });
    sync.isCompanyAdminProvider.setFactory(
        [&sync] { return std::make_unique<CompanyAdminState>(sync.syncConfigStoreProvider.read()); });
    // The controller is built on the same sync service provider that is read here, so publishing
    // and ordinary runs go through one SyncService.
    sync.companyPublisherProvider.setFactory([&sync] {
        return std::make_unique<CompanyPublisher>(sync.syncServiceProvider.read(), sync.isCompanyAdminProvider.read(),
                                                  sync.companyLogoSyncProvider.read(),
                                                  sync.syncControllerProvider.read());
    });
    // The config store and connectivity are needed at once, but the controller is passed as a
    // function, so making the coordinator at start-up does not by itself make the controller and
    // the sync service behind it.
    sync.autoSyncCoordinatorProvider.setFactory([&sync, &core] {
        return std::make_unique<AutoSyncCoordinator>(
            sync.syncConfigStoreProvider.read(),
            [&sync]() -> SyncController & { return sync.syncControllerProvider.read(); },
            core.connectivityProvider.read());
    });
    sync.peerRepositoryProvider.setFactory(
        [&core] { return std::make_unique<PeerRepository>(core.appDatabaseProvider.read(), &core.errorLogServiceProvider.read()); });
    sync.peerHostControllerProvider.setFactory([&sync, &core] {
        // The controller receives a maker of hosts, not a host: each call builds a new PeerHost
        // around the callback that the controller supplies.
        return std::make_unique<PeerHostController>(
            [&sync](PeerHost::OnApplied onApplied) {
                // The organisation is asked of the store whenever the host calls the function, so
                // it is not frozen at the value it had when the host was built. The pointer relies
                // on the store outliving the host.
                SyncConfigStore *store = &sync.syncConfigStoreProvider.read();
                return std::make_unique<PeerHost>(
                    AppInfoService::versionWithBuild(), QCoreApplication::applicationName(), std::move(onApplied),
                    [store] { return store->orgId(); }, sync.peerRepositoryProvider.read());
            },
            core.localDataRevisionProvider.read());
    });
    // Uses the same peer repository as the hosts, so both ends of the direct exchange go through
    // one object on this device.
    sync.peerLinkControllerProvider.setFactory([&sync] {
        return std::make_unique<PeerLinkController>(sync.syncConfigStoreProvider.read(),
                                                    sync.peerRepositoryProvider.read());
    });
}

} // namespace

Providers::Providers(AppRepositories &repositories) : m_repositories(repositories)
{
    // Sharing and registering build no factory-made service, so the steps up to the restore wiring
    // only prepare what later reads will use.
    shareRepositories(*this, repositories);
    composeCore(core);
    // Goes through the setter so that core and the PDF lifecycle service start with the same
    // address, and comes before a read can run the sync service factory, which takes the address
    // by value. The macro has to expand to a string literal for QStringLiteral to accept it.
    setServiceBaseUrl(QStringLiteral(KELMOR_SERVICE_URL));
    companies.logoPickerProvider.setFactory([] { return std::make_unique<FileDialogImagePicker>(); });
    composeSync(sync, core, companies);
    // The first read reaches far: the publisher it needs brings up the sync service, the admin
    // state, the logo sync and the sync controller.
    companies.companyFormServiceProvider.setFactory([this] {
        return std::make_unique<CompanyFormService>(
            companies.companyProfileRepositoryProvider.read(), directories.directoryRepositoryProvider.read(),
            companies.logoStorageServiceProvider.read(), sync.companyPublisherProvider.read());
    });
    security.startupServiceProvider.setFactory([this] {
        // Read out here so that the callback holds only the log pointer and not `this`; the log
        // exists before the start-up check can fail.
        ErrorLogService *log = &core.errorLogServiceProvider.read();
        return std::make_unique<StartupService>(
            security.localAccessRepositoryProvider.read(), sync.syncConfigStoreProvider.read(),
            sync.syncSessionGateProvider.read(),
            [log](StartupFailure failure) { return journalStartupFailure(log, std::move(failure)); });
    });
    excel.excelFileShareServiceProvider.setFactory(
        [this] { return std::make_unique<ExcelFileShareService>(core.shareSinkProvider.read()); });
    excel.excelFilePickerProvider.setFactory([] { return std::make_unique<FileDialogExcelFilePicker>(); });
    documents.documentSnapshotReaderProvider.setFactory(
        [this] { return std::make_unique<DocumentSnapshotReader>(core.appDatabaseProvider.read()); });
    // The quality is asked of the preferences each time the picker calls the function, so it is
    // not fixed when the service is made.
    documents.photoPickerServiceProvider.setFactory([this] {
        AppPreferencesRepository *preferences = &core.appPreferencesRepositoryProvider.read();
        return std::make_unique<PhotoPickerService>(std::make_unique<FileDialogImagePicker>(),
                                                    [preferences] { return preferences->photoQuality(); });
    });
    pdf.pdfShareServiceProvider.setFactory([this] {
        return std::make_unique<PdfShareService>(core.shareSinkProvider.read(), core.systemOpenerProvider.read());
    });
    settings.backupFilePickerProvider.setFactory([] { return std::make_unique<FileDialogBackupFilePicker>(); });
    pilot.knownIssuesServiceProvider.setFactory([] { return std::make_unique<KnownIssuesService>(); });

    // No sync cycle runs while a restore replaces the data, and restored data of
    // another account end this device's session.
    RestoreService &restore = m_repositories.restore();
    // `this` is the key under which both guards are registered, and the destructor removes them by
    // it. A guard gets the replacement as `work` and must return the task that runs it, because
    // the restore proceeds through that task.
    restore.addGuard(this, [this](std::function<QCoro::Task<>()> work) {
        return sync.syncServiceProvider.read().whileSyncIdle(std::move(work));
    });
    // The controller is read inside the guard, so registering it does not create the peer host
    // controller; a restore does if nothing has before.
    restore.addGuard(this, [this](std::function<QCoro::Task<>()> work) {
        return sync.peerHostControllerProvider.read().whileClosed(std::move(work));
    });
    // The sign-out task is returned and not detached, which leaves the restore service in charge
    // of awaiting it.
    restore.setOnOwnerChanged(this, [this] { return sync.syncServiceProvider.read().signOutLocally(); });
    // Restored data lack what reached the server after the backup: the runs told of belong
    // to the data replaced, and a run brings the rest.
    QObject::connect(&restore, &RestoreService::restored, &m_signals, [this] {
        // The controller is told first, in a plain call, so a run the coordinator then starts
        // comes after the old results have been dealt with. The coordinator's task is detached
        // because a signal handler has nobody to await it.
        sync.syncControllerProvider.read().dataRestored();
        runDetached(sync.autoSyncCoordinatorProvider.read().dataRestored());
    });

    // Rows written or replaced behind the screens' backs: the screens that show them read
    // again (LocalDataRevision stands below the screens, which cannot see these services).
    const auto bumpRevision = [this] { core.localDataRevisionProvider.read().bump(); };
    // `m_signals` is the context object for these connections and the one above: they end when it
    // is destroyed with Providers, although the sending services belong to the repositories and
    // live on.
    QObject::connect(&m_repositories.demoData(), &DemoDataService::dataChanged, &m_signals, bumpRevision);
    QObject::connect(&restore, &RestoreService::dataReplaced, &m_signals, bumpRevision);
}

Providers::~Providers()
{
    // The guards capture `this` while the restore service outlives this object, so leaving them in
    // place would let a later restore call into destroyed providers.
    m_repositories.restore().removeGuards(this);
}

void Providers::setServiceBaseUrl(const QString &url)
{
    // Two holders need the address: core, which the update checker and the sync service factory
    // read, and the PDF lifecycle service, which is told separately. Updating only one would leave
    // the two working with different addresses.
    core.setServiceBaseUrl(url);
    m_repositories.pdfLifecycle().setServiceBaseUrl(url);
}

} // namespace kelmor
