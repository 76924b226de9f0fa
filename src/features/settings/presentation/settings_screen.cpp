/*
 * Builds the settings page as a scrolling column of cards and starts the operations behind its
 * rows. Rows either push a route or go through run, which lets one operation work at a time and
 * disables rows and selectors until it ends; destructive ones ask through confirmThen first. The
 * builder functions register what they make in shared lists, which retranslate, setBusy and
 * updateTabOrder go through later. Sync state, theme, language and account are shown from their
 * sources, once at construction and again when these report a change.
 */
#include "features/settings/presentation/settings_screen.h"

#include "core/common/local_time.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_controller.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_controller.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/work_focus.h"
#include "features/settings/application/settings_texts.h"
#include "features/settings/presentation/backup_file_picker.h"
#include "features/settings/presentation/settings_icons.h"
#include "features/settings/presentation/settings_rows.h"
#include "features/settings/settings_providers.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/sync_providers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The column stops growing here on a wide window.
constexpr int kSettingsColumnWidth = 840;

// These texts are set on their rows directly and have no entry in m_titleKeys, so retranslate
// leaves them as they are.
const QString kSyncRowTitle = QStringLiteral("Синхронизация с сервером");
const QString kLocalSyncRowTitle = QStringLiteral("Локальная синхронизация");
const QString kLocalSyncRowSubtitle = QStringLiteral("Обмен с компьютером напрямую, без интернета");

// Ends the busy state that run began. The line after the wait is reached whether the action
// succeeded or threw, because runSettingsOperation catches what the action throws. The screen is
// held weakly, as it may be closed before the work ends.
QCoro::Task<> runOnSettingsScreen(QPointer<SettingsScreen> screen, QString operation, SettingsAction action,
                                  SettingsActionContext context)
{
    auto running = runSettingsOperation(operation, action, context);
    co_await std::move(running);
    if (screen)
        screen->setBusy(false);
}

// First step of a restore: only a real path on a screen that still exists goes on to the
// confirmation. A cancelled dialog ends here without a message.
QCoro::Task<> pickBackupToRestore(QPointer<SettingsScreen> screen, SettingsProviders *settings)
{
    auto picking = settings->backupFilePickerProvider.read().pickBackup();
    const std::optional<QString> path = co_await std::move(picking);
    if (screen && path && !path->isEmpty())
        screen->backupChosen(*path);
}

} // namespace

// The order matters: buildColumn fills the rows and lists that the show functions and retranslate
// read, so it comes before them and before the connections that call them.
SettingsScreen::SettingsScreen(bool inHomeShell, const SettingsScreenProviders &providers, Navigator &navigator,
                               QWidget *parent)
    : QWidget(parent), m_inHomeShell(inHomeShell), m_providers(providers), m_navigator(navigator)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    setProperty("embedded", inHomeShell);
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(
        navigator, {QString(), QStringLiteral("/dashboard"), {}, !inHomeShell, !inHomeShell, {}}, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // buildColumn returns the column without a parent; it joins the screen's window only by being
    // placed here.
    m_scroll = centredScrollColumn(buildColumn(), kSettingsColumnWidth, this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    layout->addWidget(m_scroll, 1);

    SyncController &sync = m_providers.sync.syncControllerProvider.read();
    connect(&sync, &SyncController::stateChanged, this, &SettingsScreen::showSyncStatus);
    connect(&sync, &SyncController::accountInvalidated, this, &SettingsScreen::readAccount);
    // The language follows QEvent::LanguageChange: reading the locale holder here would make
    // it, and a new holder starts by applying Russian.
    connect(&m_providers.core.themeModeProvider.read(), &ThemeController::changed, this, &SettingsScreen::showTheme);

    // The signals report only later changes, so the present state is shown by hand once.
    retranslate();
    showSyncStatus();
    showLanguage();
    showTheme();
    // setTabOrder needs both widgets in the same window, so the order is set after the column has
    // been placed and not while its rows are being made.
    updateTabOrder();
    // The account arrives through a callback; its card stays hidden until then.
    readAccount();
}

SettingsScreen::~SettingsScreen() = default;

// Creates the cards from top to bottom. The order of the calls is also the Tab order, since each
// helper appends its focusable widgets to m_tabStops as it goes.
QWidget *SettingsScreen::buildColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("settingsColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);

    SettingsSection *sync = addSection(column, nullptr);
    sync->setObjectName(QStringLiteral("settingsSync"));
    sync->setTitle(QStringLiteral("Синхронизация"));
    addRouteRow(sync, QStringLiteral("sync"), SettingsIcons::syncArrows(), nullptr, QStringLiteral("/settings/sync"))
        ->setTitle(kSyncRowTitle);
    SettingsActionTile *localSync = addRouteRow(sync, QStringLiteral("localSync"), SettingsIcons::cable(), nullptr,
                                                QStringLiteral("/settings/local-sync"));
    localSync->setTitle(kLocalSyncRowTitle);
    localSync->setSubtitle(kLocalSyncRowSubtitle);
    addRouteRow(sync, QStringLiteral("review"), AppIcons::checklist(), "reviewQueue", QStringLiteral("/review"));

    SettingsSection *language = addSection(column, nullptr);
    language->setObjectName(QStringLiteral("settingsLanguage"));
    // The values are the locale codes themselves: they are passed to setLocale and compared with
    // currentLocale() in showLanguage. The labels set below are the same in both languages, so
    // retranslate does not touch them.
    m_language = addSelector(language, SettingsIcons::globe(), "language", {QStringLiteral("ru"), QStringLiteral("en")},
                             true);
    m_language->setObjectName(QStringLiteral("settingsLanguageSelector"));
    m_language->setLabels({QStringLiteral("RU"), QStringLiteral("EN")});
    connect(m_language, &SettingsSegments::chosen, this,
            [this](const QString &code) { m_providers.core.localeProvider.read().setLocale(code); });

    SettingsSection *theme = addSection(column, nullptr);
    theme->setObjectName(QStringLiteral("settingsTheme"));
    m_theme = addSelector(theme, SettingsIcons::brightness(), "theme",
                          {QStringLiteral("light"), QStringLiteral("dark")}, false);
    m_theme->setObjectName(QStringLiteral("settingsThemeSelector"));
    connect(m_theme, &SettingsSegments::chosen, this, [this](const QString &mode) {
        // Two values cover the modes the user can pick here; anything but "dark" sets light.
        m_providers.core.themeModeProvider.read().setMode(mode == QLatin1String("dark") ? ThemeMode::Dark
                                                                                        : ThemeMode::Light);
    });

    SettingsSection *demo = addSection(column, "demo_mode");
    demo->setObjectName(QStringLiteral("settingsDemo"));
    // Creating and deleting demo data share the operation name "demo", so their failures get the
    // same journal action and category.
    addRow(demo, QStringLiteral("createDemoData"), SettingsIcons::sparkles(), "create_demo_data",
           [this] { run(QStringLiteral("demo"), createDemoDataAction); });
    addRow(demo, QStringLiteral("deleteDemoData"), SettingsIcons::sweep(), "delete_demo_data", [this] {
        confirmThen("delete_demo_data", "delete_demo_data_confirm",
                    [this] { run(QStringLiteral("demo"), deleteDemoDataAction); });
    });

    SettingsSection *backup = addSection(column, "backup");
    backup->setObjectName(QStringLiteral("settingsBackup"));
    addRow(backup, QStringLiteral("createBackup"), SettingsIcons::archiveBox(), "create_backup",
           [this] { createBackup(); });
    addRow(backup, QStringLiteral("restoreBackup"), AppIcons::restore(), "restore_backup",
           [this] { restoreBackup(); });

    SettingsSection *diagnostics = addSection(column, "diagnostics");
    diagnostics->setObjectName(QStringLiteral("settingsDiagnostics"));
    addRouteRow(diagnostics, QStringLiteral("appStatus"), SettingsIcons::heartMonitor(), "app_status",
                QStringLiteral("/settings/status"));
    addRow(diagnostics, QStringLiteral("exportDiagnostics"), AppIcons::document(), "export_diagnostics",
           [this] { run(QStringLiteral("diagnostics"), exportDiagnosticsAction); });
    addRouteRow(diagnostics, QStringLiteral("errorLog"), AppIcons::errorOutline(), "error_log",
                QStringLiteral("/settings/error-log"));
    addRouteRow(diagnostics, QStringLiteral("pilotReadiness"), AppIcons::checklist(), "pilot_readiness",
                QStringLiteral("/settings/pilot-readiness"));
    addRouteRow(diagnostics, QStringLiteral("about"), SettingsIcons::infoCircle(), "about_app",
                QStringLiteral("/settings/about"));
    addRouteRow(diagnostics, QStringLiteral("testerInfo"), SettingsIcons::clipboardList(), "tester_info",
                QStringLiteral("/settings/tester-info"));

    SettingsSection *testing = addSection(column, "testing");
    testing->setObjectName(QStringLiteral("settingsTesting"));
    addRouteRow(testing, QStringLiteral("feedback"), SettingsIcons::feedback(), "send_feedback",
                QStringLiteral("/settings/feedback"));
    addRouteRow(testing, QStringLiteral("testScenario"), SettingsIcons::clipboardList(), "test_scenario",
                QStringLiteral("/settings/test-scenario"));
    addRouteRow(testing, QStringLiteral("testRating"), SettingsIcons::star(), "test_rating",
                QStringLiteral("/settings/test-rating"));
    addRouteRow(testing, QStringLiteral("knownIssues"), SettingsIcons::warning(), "known_issues",
                QStringLiteral("/settings/known-issues"));

    SettingsSection *excel = addSection(column, "importExport");
    excel->setObjectName(QStringLiteral("settingsExcel"));
    addRouteRow(excel, QStringLiteral("importExport"), SettingsIcons::importExport(), "importExport",
                QStringLiteral("/excel"));

    // Kept in a member because showAccount shows and hides the card, and because changeEvent takes
    // it as the sign that the column is built.
    m_accountSection = addSection(column, "account");
    m_accountSection->setObjectName(QStringLiteral("settingsAccount"));
    // No title key and no action: the title is the address that showAccount fills in, so
    // retranslate must not overwrite it, and the row is no Tab stop.
    addRow(m_accountSection, QStringLiteral("accountEmail"), AppIcons::contacts(), nullptr, {});
    addRow(m_accountSection, QStringLiteral("signOut"), SettingsIcons::logout(), "signOutAccount",
           [this] { signOut(); }, true);
    // Shown once the account record says someone is signed in.
    m_accountSection->hide();

    layout->addStretch(1);
    return column;
}

// The column must already have its layout, since the card is added to it here. Without a title key
// the card is left out of retranslate, and its title is whatever the caller sets.
SettingsSection *SettingsScreen::addSection(QWidget *column, const char *titleKey)
{
    auto *section = new SettingsSection(column);
    if (titleKey)
        m_titleKeys.insert(section, titleKey);
    column->layout()->addWidget(section);
    m_sections.append(section);
    return section;
}

// Makes a row and registers it wherever the screen needs it later: m_titleKeys for its text,
// m_rows for lookup and disabling, m_tabStops when it can be activated. The name has to be unique,
// as rows are found by it. The title stays empty until retranslate fills it, unless the caller
// sets one.
SettingsActionTile *SettingsScreen::addRow(SettingsSection *section, const QString &name, const AppIcon &icon,
                                           const char *titleKey, std::function<void()> onTap, bool destructive)
{
    auto *row = new SettingsActionTile({icon, QString(), QString(), std::move(onTap), destructive}, section);
    row->setObjectName(QStringLiteral("settingsRow_") + name);
    if (titleKey)
        m_titleKeys.insert(row, titleKey);
    section->addRow(row);
    m_rows.insert(name, row);
    if (row->hasAction())
        m_tabStops.append(row);
    return row;
}

SettingsActionTile *SettingsScreen::addRouteRow(SettingsSection *section, const QString &name, const AppIcon &icon,
                                                const char *titleKey, const QString &route)
{
    // The route is captured by value because the row outlives this call.
    return addRow(section, name, icon, titleKey, [this, route] { m_navigator.push(route); });
}

SettingsSegments *SettingsScreen::addSelector(SettingsSection *section, const AppIcon &icon, const char *titleKey,
                                              const QStringList &values, bool checkMark)
{
    // The header is the plain form of a row (icon and title); the selector below takes the
    // whole width of the card.
    auto *header = new SettingsActionTile({icon, QString(), QString(), {}, false}, section);
    header->setObjectName(QStringLiteral("settingsSelectorTitle"));
    m_titleKeys.insert(header, titleKey);
    section->addRow(header);
    auto *selector = new SettingsSegments(values, checkMark, section);
    auto *room = new QWidget(section);
    auto *roomLayout = new QHBoxLayout(room);
    roomLayout->setContentsMargins(12, 0, 12, 6);
    roomLayout->addWidget(selector);
    section->addRow(room);
    // All segments are listed although only one is a Tab stop at a time: the stop moves with the
    // choice, and each segment needs its place in the order.
    for (QAbstractButton *segment : selector->segments())
        m_tabStops.append(segment);
    return selector;
}

void SettingsScreen::setBusy(bool busy)
{
    // A repeated call changes nothing, so busyChanged is sent only for a real change.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The list holds the focus while the action runs (its keys still scroll it); the row
    // takes it back at the end, unless the user moved it.
    for (SettingsActionTile *row : std::as_const(m_rows))
        setEnabledDuringWork(row, !busy);
    setEnabledDuringWork(m_language, !busy);
    setEnabledDuringWork(m_theme, !busy);
    Q_EMIT busyChanged(busy);
}

// Starts one operation and returns at once; runOnSettingsScreen clears the busy state at the end.
// A call while another operation works is dropped, not queued. The operation name is passed on for
// the journal and the error message, and it also decides the anchor here.
void SettingsScreen::run(const QString &operation, SettingsAction action, QString path)
{
    if (m_busy)
        return;
    // Must come before the coroutine is called: a QCoro task runs at once up to its first real
    // wait, and one that never waits would otherwise clear the busy state before it was set.
    setBusy(true);
    SettingsActionContext context;
    context.core = &m_providers.core;
    context.sync = &m_providers.sync;
    context.dataMaintenance = &m_providers.dataMaintenance;
    context.navigator = &m_navigator;
    context.screen = this;
    // For "restore" the window carries the messages, so they can still be shown after the screen
    // has gone; for the other operations a closed screen ends them.
    context.anchor = operation == QLatin1String("restore") ? window() : this;
    context.path = std::move(path);
    runDetached(runOnSettingsScreen(this, operation, action, std::move(context)));
}

// Asks with the two given texts and calls onYes on a clear yes; any other answer does nothing.
// Asking does not make the screen busy, so the check in run still decides when the answer comes.
void SettingsScreen::confirmThen(const char *titleKey, const char *messageKey, std::function<void()> onYes)
{
    askConfirmation(this,
                    {AppLocalizations::text(QLatin1String(titleKey)), AppLocalizations::text(QLatin1String(messageKey)),
                     AppLocalizations::text(QStringLiteral("cancel")),
                     AppLocalizations::text(QStringLiteral("continueAction"))},
                    [onYes = std::move(onYes)](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes)
                            onYes();
                    });
}

void SettingsScreen::createBackup()
{
    run(QStringLiteral("backup"), createBackupAction);
}

void SettingsScreen::restoreBackup()
{
    // Keeps the dialog from opening during an operation. Picking itself does not set the busy
    // state; that starts with run, after the confirmation.
    if (m_busy)
        return;
    runDetached(pickBackupToRestore(this, &m_providers.settings));
}

void SettingsScreen::backupChosen(const QString &path)
{
    // The path is captured by value, since the answer may come after the caller's string has gone.
    confirmThen("restore_backup", "restore_warning", [this, path] { run(QStringLiteral("restore"), restoreBackupAction, path); });
}

void SettingsScreen::signOut()
{
    confirmThen("signOutAccount", "signOutAccountConfirm", [this] { run(QStringLiteral("signOut"), signOutAction); });
}

// Runs at construction and whenever the sync controller reports the account invalid. A missing
// email and one of blanks alone both become empty, which showAccount takes as having no address to
// show.
void SettingsScreen::readAccount()
{
    // A record that cannot be read counts as no one signed in: the card stays away.
    m_accountReads.start<SyncAccount>(
        this, m_providers.sync.syncControllerProvider.read().account(),
        [this](SyncAccount account) { showAccount({account.signedIn, account.email.value_or(QString()).trimmed()}); },
        [this](std::exception_ptr) { showAccount({}); });
}

void SettingsScreen::showAccount(const AccountShown &account)
{
    // Set after a failed read as well: it says that an answer came, not that someone is signed in.
    m_accountRead = true;
    SettingsActionTile *emailRow = m_rows.value(QStringLiteral("accountEmail"));
    emailRow->setTitle(account.email);
    // Someone signed in without an address still sees the card with its sign-out row; only the
    // address row is left out.
    emailRow->setVisible(!account.email.isEmpty());
    m_accountSection->setVisible(account.signedIn);
}

void SettingsScreen::showSyncStatus()
{
    // The line is worked out from the current time, so it is right only at the moment of the call
    // and has to be made again to stay so.
    m_rows.value(QStringLiteral("sync"))
        ->setSubtitle(settingsSyncStatusLine(m_providers.sync.syncControllerProvider.read().state(), localNow()));
}

void SettingsScreen::showLanguage()
{
    // setSelected sends no signal, so showing the language does not call setLocale again. The same
    // holds for the theme in showTheme.
    m_language->setSelected(AppLocalizations::currentLocale());
}

void SettingsScreen::showTheme()
{
    // Following the system shows light.
    m_theme->setSelected(m_providers.core.themeModeProvider.read().mode() == ThemeMode::Dark ? QStringLiteral("dark")
                                                                                             : QStringLiteral("light"));
}

// Chains the stops pair by pair in the order they were made: back button, "sync", "localSync",
// "review", then the segments "ru" and "en", and so on down the page. Without a back button the
// first pair is skipped and the chain starts at the first row.
void SettingsScreen::updateTabOrder()
{
    QWidget *previous = m_appBar->backButton();
    for (QWidget *stop : std::as_const(m_tabStops)) {
        if (previous)
            setTabOrder(previous, stop);
        previous = stop;
    }
}

void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // "Обновлено 5 мин назад" grows older while the screen is hidden.
    showSyncStatus();
}

void SettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events can arrive before the constructor is done. The account card is the last one made, so
    // once it is set the rows and selectors that retranslate uses exist too.
    if (event->type() == QEvent::LanguageChange && m_accountSection) {
        retranslate();
        showLanguage();
    }
}

// Sets the texts that come from translation keys. Cards and rows share the map m_titleKeys, and
// the cast tells them apart because each has its own setTitle.
void SettingsScreen::retranslate()
{
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("settings")));
    for (auto it = m_titleKeys.cbegin(); it != m_titleKeys.cend(); ++it) {
        const QString text = AppLocalizations::text(QString::fromLatin1(it.value()));
        if (auto *section = qobject_cast<SettingsSection *>(it.key()))
            section->setTitle(text);
        else if (auto *row = qobject_cast<SettingsActionTile *>(it.key()))
            row->setTitle(text);
    }
    // The row is used without a null check, so "importExport" must stay the name it is given in
    // buildColumn.
    m_rows.value(QStringLiteral("importExport"))
        ->setSubtitle(AppLocalizations::text(QStringLiteral("importExportSubtitle")));
    // The labels go by position and must keep the order of the values given to addSelector: light,
    // then dark.
    m_theme->setLabels({AppLocalizations::text(QStringLiteral("themeLight")),
                        AppLocalizations::text(QStringLiteral("themeDark"))});
}

} // namespace kelmor
