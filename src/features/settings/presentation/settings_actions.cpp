/*
 * Carries out the settings screen's actions as coroutines: each asks a service for its work, waits
 * for it and then tells the outcome on the context's anchor. runSettingsOperation wraps one action
 * and is where whatever that action throws ends up, so the actions themselves catch nothing.
 * Screen and anchor are weak pointers tested after the wait, because either widget can be closed
 * meanwhile; the provider and navigator pointers are plain ones and have to outlive the running
 * action.
 */
#include "features/settings/presentation/settings_actions.h"

#include "core/common/display_text.h"
#include "core/diagnostics/error_log_service.h"
#include "core/diagnostics/error_text.h"
#include "core/diagnostics/user_friendly_error_service.h"
#include "core/l10n/app_localizations.h"
#include "core/platform/share_sink.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/widgets/share_json_export.h"
#include "core/widgets/share_outcome_message.h"
#include "core/widgets/transient_message_bar.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/data_maintenance/data_maintenance_providers.h"
#include "features/settings/application/settings_texts.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/sync_providers.h"

#include <chrono>
#include <exception>

namespace kelmor {

namespace {

// A journal write that hangs (the database held) must not keep the screen busy for long.
constexpr std::chrono::seconds kSettingsJournalLimit{5};

// Drops the message when the anchor has been destroyed, so callers can use it after a wait without
// checking first.
void showSettingsMessage(const QPointer<QWidget> &anchor, const QString &text)
{
    if (anchor)
        TransientMessageBar::showMessage(anchor, text);
}

} // namespace

QCoro::Task<> createDemoDataAction(SettingsActionContext context)
{
    auto creating = context.dataMaintenance->demoDataServiceProvider.read().createDemoData();
    const DemoDataResult result = co_await std::move(creating);
    showSettingsMessage(context.anchor, AppLocalizations::text(result.created ? QStringLiteral("demo_data_created")
                                                                              : QStringLiteral("demo_data_already_exists")));
}

QCoro::Task<> deleteDemoDataAction(SettingsActionContext context)
{
    auto deleting = context.dataMaintenance->demoDataServiceProvider.read().deleteDemoData();
    co_await std::move(deleting);
    showSettingsMessage(context.anchor, AppLocalizations::text(QStringLiteral("demo_data_deleted")));
}

QCoro::Task<> exportDiagnosticsAction(SettingsActionContext context)
{
    auto exporting = context.dataMaintenance->diagnosticsServiceProvider.read().exportReport();
    const QString path = co_await std::move(exporting);
    auto sharing = shareJsonExport(context.anchor, context.core, path, QStringLiteral("diagnostics_exported"));
    co_await std::move(sharing);
}

QCoro::Task<> createBackupAction(SettingsActionContext context)
{
    auto writing = context.dataMaintenance->backupServiceProvider.read().createBackup();
    const BackupResult backup = co_await std::move(writing);
    const QString created = AppLocalizations::text(QStringLiteral("backup_created"));
    const QString told = created + QStringLiteral(": ") + formatBytes(backup.sizeBytes);
    // Told before the share because the archive already exists by now; a share that throws still
    // reaches runSettingsOperation as a failure.
    showSettingsMessage(context.anchor, told);
    auto sharing =
        context.core->shareSinkProvider.read().share({backup.path, QStringLiteral("application/zip"), created});
    const ShareOutcome outcome = co_await std::move(sharing);
    tellShareOutcome(context.anchor, outcome, told);
}

QCoro::Task<> restoreBackupAction(SettingsActionContext context)
{
    auto restoring = context.dataMaintenance->restoreServiceProvider.read().restore(context.path);
    co_await std::move(restoring);
    showSettingsMessage(context.anchor, AppLocalizations::text(QStringLiteral("restore_success")));
}

QCoro::Task<> signOutAction(SettingsActionContext context)
{
    auto signingOut = context.sync->syncControllerProvider.read().signOut();
    co_await std::move(signingOut);
    // The sign-out has finished by now; a user who has already closed the screen is not pulled to
    // another page.
    if (context.screen)
        context.navigator->go(QStringLiteral("/auth/welcome"));
}

QCoro::Task<> runSettingsOperation(QString operation, SettingsAction action, SettingsActionContext context)
{
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and
    // journalled after the block.
    std::exception_ptr failure;
    try {
        // The action gets a copy of the context, so the anchor can still be used here afterwards;
        // what its coroutine throws comes out at the co_await.
        auto running = action(context);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the anchor gone, a failure is not journalled either.
    if (!failure || !context.anchor)
        co_return;

    const QString error = errorText(failure);
    const QString message = AppLocalizations::text(UserFriendlyErrorService().messageKey(error, operation));
    ErrorLogRequest request;
    request.action = operation;
    request.category = settingsErrorCategory(operation);
    request.error = error;
    request.screen = QStringLiteral("SettingsScreen");
    request.userMessage = message;
    // The request is given away here, but it holds its own copy of the message, which is still
    // needed below.
    auto journalling =
        context.core->errorLogServiceProvider.read().logWithin(std::move(request), kSettingsJournalLimit);
    co_await std::move(journalling);
    showSettingsMessage(context.anchor, message);
}

} // namespace kelmor
