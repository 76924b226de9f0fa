#pragma once

#include "core/providers/provider.h"

#include <QString>

namespace kelmor {

class AppDatabase;
class AppInfoService;
class AppPreferencesRepository;
class ConnectivitySource;
class ErrorLogService;
class ErrorReporting;
class LocalDataRevision;
class LocaleController;
class ShareSink;
class SystemOpener;
class ThemeController;
class UpdateChecker;
class UpdateStatusHolder;

// The services of core that screens and features read: the database and the signal that
// its data changed behind the screens, preferences, the error journal, language and
// theme, the platform seams and the update check. The
// composition root (src/app) gives each its factory.
struct CoreProviders {
    Provider<AppDatabase> appDatabaseProvider;
    Provider<AppPreferencesRepository> appPreferencesRepositoryProvider;
    Provider<ErrorLogService> errorLogServiceProvider;
    // How screens journal a failed action and pick its message.
    Provider<ErrorReporting> errorReportingProvider;
    // The machine's connection kinds, from the platform's network information.
    Provider<ConnectivitySource> connectivityProvider;
    Provider<LocaleController> localeProvider;
    Provider<ThemeController> themeModeProvider;
    // Platform seams: opening files and addresses with the system, and the share sheet.
    Provider<SystemOpener> systemOpenerProvider;
    Provider<ShareSink> shareSinkProvider;
    // The running build's name, version and build number.
    Provider<AppInfoService> appInfoServiceProvider;
    // Reads the update feed under the service address (never the user's sync server).
    Provider<UpdateChecker> updateCheckerProvider;
    // The update status, checked when a screen first watches it; the sync controller
    // asks for a new check after a sync and on resume, at most hourly.
    Provider<UpdateStatusHolder> updateStatusProvider;
    // Raised when rows reached the local data by another road than the screens' own
    // edits: from another device, the demo set, a restore (the composition root wires the
    // last two). The history, the dashboard and the company list read again on it.
    Provider<LocalDataRevision> localDataRevisionProvider;

    // The service address: the default of "sync_base_url", a build setting. The
    // composition root sets it, together with the address the PDFs' QR codes carry.
    QString serviceBaseUrl() const { return m_serviceBaseUrl; }
    void setServiceBaseUrl(QString url) { m_serviceBaseUrl = std::move(url); }

private:
    QString m_serviceBaseUrl;
};

} // namespace kelmor
