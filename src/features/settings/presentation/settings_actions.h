#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace kelmor {

struct CoreProviders;
struct DataMaintenanceProviders;
class Navigator;
struct SyncProviders;

// What one action of the settings screen works with.
struct SettingsActionContext {
    CoreProviders *core = nullptr;
    SyncProviders *sync = nullptr;
    DataMaintenanceProviders *dataMaintenance = nullptr;
    Navigator *navigator = nullptr;
    // The screen that started the action; gone when it was closed meanwhile.
    QPointer<QWidget> screen;
    // Where the action's messages show while it exists: the screen, or for a restore its
    // window, since the application leaves the screen for "/" once the data are replaced
    // and the outcome must still be told.
    QPointer<QWidget> anchor;
    // The archive a restore reads.
    QString path;
};

using SettingsAction = QCoro::Task<> (*)(SettingsActionContext context);

// The actions; each shows its success message on the context's anchor and throws on failure.
// A backup is told with its size ("Резервная копия создана: 1.5 KB") and then handed to the
// share sheet as "application/zip"; a share that fails fails the backup.
// The demo data set is told as created, or as already there (then nothing changed).
QCoro::Task<> createDemoDataAction(SettingsActionContext context);
QCoro::Task<> deleteDemoDataAction(SettingsActionContext context);
QCoro::Task<> createBackupAction(SettingsActionContext context);
QCoro::Task<> restoreBackupAction(SettingsActionContext context);
// The diagnostics report is written, told and handed to the share sheet as
// "application/json"; a share that fails fails the export.
QCoro::Task<> exportDiagnosticsAction(SettingsActionContext context);
// Signs this device out (the server's answer is not used), then goes to the welcome
// screen while the screen still exists.
QCoro::Task<> signOutAction(SettingsActionContext context);

// Runs `action` as the operation `operation` ("backup", "restore", "demo", "diagnostics",
// "signOut"). A failure is journalled (action = the operation, its category, screen
// "SettingsScreen", the message shown) and its message shown on the anchor, unless the
// anchor has gone meanwhile. Never throws.
QCoro::Task<> runSettingsOperation(QString operation, SettingsAction action, SettingsActionContext context);

} // namespace kelmor
