#pragma once

#include "core/common/latest_read.h"
#include "core/widgets/app_icon.h"
#include "features/settings/presentation/settings_actions.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace kelmor {

struct CoreProviders;
struct DataMaintenanceProviders;
class KelmorAppBar;
class Navigator;
struct SettingsProviders;
struct SyncProviders;
class SettingsActionTile;
class SettingsSection;
class SettingsSegments;

// The settings: the home shell's settings tab (`inHomeShell`, no back arrow) and the page
// "/settings". Nine cards: synchronisation (fixed Russian texts, the sync status line),
// language, theme, demo data, backup, diagnostics, testing, Excel and, while someone is
// signed in, the account. Rows that open a screen push its route; the actions (backup,
// restore, sign-out, ...) run one at a time from this screen: while one runs every row
// and both selectors are disabled, and a failure is journalled and told by its message.
// Each instance has its own busy flag; the services keep backups and restores apart.
// The provider sets the settings screen reads.
struct SettingsScreenProviders {
    CoreProviders &core;
    SyncProviders &sync;
    DataMaintenanceProviders &dataMaintenance;
    SettingsProviders &settings;
};

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(bool inHomeShell, const SettingsScreenProviders &providers, Navigator &navigator,
                   QWidget *parent = nullptr);
    ~SettingsScreen() override;

    bool inHomeShell() const { return m_inHomeShell; }
    bool isBusy() const { return m_busy; }
    // True once the account record was read (the account card then shows what it says).
    bool isAccountRead() const { return m_accountRead; }

    KelmorAppBar *appBar() const { return m_appBar; }
    // A row by its name ("sync", "localSync", "review", "createDemoData", "deleteDemoData",
    // "createBackup", "restoreBackup", "appStatus", "exportDiagnostics", "errorLog",
    // "pilotReadiness", "about", "testerInfo", "feedback", "testScenario", "testRating",
    // "knownIssues", "importExport", "accountEmail", "signOut").
    SettingsActionTile *row(const QString &name) const { return m_rows.value(name); }
    SettingsSegments *languageSelector() const { return m_language; }
    SettingsSegments *themeSelector() const { return m_theme; }
    SettingsSection *accountSection() const { return m_accountSection; }

    // The ends of work the screen started; not for other callers.
    void setBusy(bool busy);
    // The archive the file dialog gave; asks before the restore runs.
    void backupChosen(const QString &path);

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct AccountShown {
        bool signedIn = false;
        QString email;
    };

    QWidget *buildColumn();
    void showAccount(const AccountShown &account);
    // `titleKey` names the title's text; none for a fixed text set by the caller.
    SettingsSection *addSection(QWidget *column, const char *titleKey);
    SettingsActionTile *addRow(SettingsSection *section, const QString &name, const AppIcon &icon,
                               const char *titleKey, std::function<void()> onTap, bool destructive = false);
    SettingsActionTile *addRouteRow(SettingsSection *section, const QString &name, const AppIcon &icon,
                                    const char *titleKey, const QString &route);
    SettingsSegments *addSelector(SettingsSection *section, const AppIcon &icon, const char *titleKey,
                                  const QStringList &values, bool checkMark);

    // The one way an action runs: ignored while another runs, busy meanwhile.
    void run(const QString &operation, SettingsAction action, QString path = {});
    void confirmThen(const char *titleKey, const char *messageKey, std::function<void()> onYes);
    void createBackup();
    void restoreBackup();
    void signOut();

    void readAccount();
    void showSyncStatus();
    void showLanguage();
    void showTheme();
    void updateTabOrder();
    void retranslate();

    bool m_inHomeShell;
    SettingsScreenProviders m_providers;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<SettingsSection *> m_sections;
    QHash<QString, SettingsActionTile *> m_rows;
    // Tab stops in card order: the rows and the two selectors.
    QList<QWidget *> m_tabStops;
    // Texts that follow the language, by the widget that shows them (section and row
    // titles, selector headers).
    QHash<QObject *, QByteArray> m_titleKeys;
    SettingsSegments *m_language = nullptr;
    SettingsSegments *m_theme = nullptr;
    SettingsSection *m_accountSection = nullptr;
    bool m_busy = false;
    bool m_accountRead = false;
    LatestRead m_accountReads;
};

} // namespace kelmor
