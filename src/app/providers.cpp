#include "app/providers.h"

#include "core/storage/app_paths.h"
#include "features/documents/presentation/file_dialog_image_picker.h"
#include "features/sync/application/company_sync_hooks.h"
#include "features/sync/data/keychain_credential_store.h"
#include "features/sync/peer/peer_controllers.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>

namespace kelmor {
namespace {

// The start-up journal entry: category "startup", screen "splash", the code as the
// message the user was shown.
QCoro::Task<> journalStartupFailure(ErrorLogService *log, StartupFailure failure)
{
    ErrorLogRequest request;
    request.action = failure.action;
    request.category = QStringLiteral("startup");
    request.error = failure.technicalMessage;
    request.screen = QStringLiteral("splash");
    request.userMessage = failure.code;
    auto writing = log->log(request);
    co_await std::move(writing);
}

} // namespace

Providers::Providers(AppRepositories &repositories)
    : credentialStoreProvider([] { return std::make_unique<KeychainCredentialStore>(QStringLiteral("Kelmor")); }),
      syncConfigStoreProvider([this] {
          return std::make_unique<SyncConfigStore>(appDatabase(), credentialStoreProvider.read());
      }),
      syncSessionGateProvider([] { return std::make_unique<SyncSessionGate>(); }),
      startupServiceProvider([this] {
          ErrorLogService *log = &errorLogService();
          return std::make_unique<StartupService>(
              localAccessRepository(), syncConfigStoreProvider.read(), syncSessionGateProvider.read(),
              [log](StartupFailure failure) { return journalStartupFailure(log, std::move(failure)); });
      }),
      connectivityProvider([] {
          auto source = std::make_unique<ConnectivitySource>();
          source->followSystem();
          return source;
      }),
      autoSyncCoordinatorProvider([this] {
          return std::make_unique<AutoSyncCoordinator>(
              syncConfigStoreProvider.read(), [this]() -> SyncController & { return syncControllerProvider.read(); },
              connectivityProvider.read());
      }),
      syncServiceProvider([this] {
          auto service = std::make_unique<SyncService>(
              appDatabase(), syncConfigStoreProvider.read(), &syncSessionGateProvider.read(),
              []() -> QCoro::Task<QString> { co_return QDir(AppPaths::root()).filePath(QStringLiteral("sync_blobs")); },
              serviceBaseUrl(), &errorLogService());
          CompanySyncHooks(m_repositories.companyProfiles(), [this]() -> CompanyLogoSyncService & {
              return companyLogoSyncProvider.read();
          }).install(*service);
          return service;
      }),
      companyLogoSyncProvider([this] {
          return std::make_unique<CompanyLogoSyncService>(m_repositories.companyProfiles(),
                                                          m_repositories.logoStorage(), syncConfigStoreProvider.read());
      }),
      updateCheckerProvider([this] {
          return std::make_unique<UpdateChecker>(UpdateChecker::Options{[this] { return serviceBaseUrl(); }});
      }),
      updateStatusProvider([this] {
          return std::make_unique<UpdateStatusHolder>([this] { return updateCheckerProvider.read().check(); });
      }),
      appInfoServiceProvider([] { return std::make_unique<AppInfoService>(); }),
      knownIssuesServiceProvider([] { return std::make_unique<KnownIssuesService>(); }),
      syncControllerProvider([this] {
          return std::make_unique<SyncController>(syncServiceProvider.read(), syncConfigStoreProvider.read(),
                                                  m_repositories.companyProfiles(), &syncSessionGateProvider.read(),
                                                  &updateStatusProvider.read(), [] { return QHostInfo::localHostName(); });
      }),
      isCompanyAdminProvider([this] { return std::make_unique<CompanyAdminState>(syncConfigStoreProvider.read()); }),
      localeProvider([this] { return std::make_unique<LocaleController>(appPreferencesRepository()); }),
      themeModeProvider([this] { return std::make_unique<ThemeController>(appPreferencesRepository()); }),
      photoPickerServiceProvider([this] {
          AppPreferencesRepository *preferences = &appPreferencesRepository();
          return std::make_unique<PhotoPickerService>(std::make_unique<FileDialogImagePicker>(),
                                                      [preferences] { return preferences->photoQuality(); });
      }),
      logoPickerProvider([] { return std::make_unique<FileDialogImagePicker>(); }),
      systemOpenerProvider([] { return std::make_unique<DesktopSystemOpener>(); }),
      shareSinkProvider([this] { return std::make_unique<DesktopShareSink>(systemOpenerProvider.read()); }),
      pdfShareServiceProvider([this] {
          return std::make_unique<PdfShareService>(shareSinkProvider.read(), systemOpenerProvider.read());
      }),
      excelFileShareServiceProvider(
          [this] { return std::make_unique<ExcelFileShareService>(shareSinkProvider.read()); }),
      excelFilePickerProvider([] { return std::make_unique<FileDialogExcelFilePicker>(); }),
      backupFilePickerProvider([] { return std::make_unique<FileDialogBackupFilePicker>(); }),
      errorReportingProvider([this] { return std::make_unique<ErrorReporting>(errorLogService()); }),
      localDataRevisionProvider([] { return std::make_unique<LocalDataRevision>(); }),
      peerRepositoryProvider([this] { return std::make_unique<PeerRepository>(appDatabase()); }),
      peerHostControllerProvider([this] {
          return std::make_unique<PeerHostController>(
              [this](PeerHost::OnApplied onApplied) {
                  SyncConfigStore *store = &syncConfigStoreProvider.read();
                  return std::make_unique<PeerHost>(
                      AppInfoService::versionWithBuild(),
                      QCoreApplication::applicationName(), std::move(onApplied), [store] { return store->orgId(); },
                      peerRepositoryProvider.read());
              },
              localDataRevisionProvider.read());
      }),
      peerLinkControllerProvider([this] {
          return std::make_unique<PeerLinkController>(syncConfigStoreProvider.read(), peerRepositoryProvider.read());
      }),
      m_repositories(repositories), m_serviceBaseUrl(QStringLiteral(KELMOR_SERVICE_URL))
{
    m_repositories.pdfLifecycle().setServiceBaseUrl(m_serviceBaseUrl);
    // No sync cycle runs while a restore replaces the data, and restored data of
    // another account end this device's session.
    RestoreService &restore = m_repositories.restore();
    restore.addGuard(this, [this](std::function<QCoro::Task<>()> work) {
        return syncServiceProvider.read().whileSyncIdle(std::move(work));
    });
    restore.addGuard(this, [this](std::function<QCoro::Task<>()> work) {
        return peerHostControllerProvider.read().whileClosed(std::move(work));
    });
    restore.setOnOwnerChanged(this, [this] { return syncServiceProvider.read().signOutLocally(); });
}

Providers::~Providers()
{
    m_repositories.restore().removeGuards(this);
}

} // namespace kelmor
