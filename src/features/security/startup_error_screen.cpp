/*
 * Shows a start-up failure with its code and offers a retry, the error journal and, if the
 * database reports a copy from before the migration, its restoration. Two detached coroutines talk
 * to the database: one decides at build time whether the restore button appears, the other runs
 * after the user confirms. Both hold the screen through a QPointer and test it after the wait,
 * since the screen may be closed meanwhile. The busy state keeps the buttons from being used while
 * a restore runs.
 */
#include "features/security/startup_error_screen.h"

#include "core/database/app_database.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/transient_message_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// Asks the database once and passes the answer to setBackupAvailable. An error while asking counts
// as no copy, so the restore button stays hidden.
QCoro::Task<> loadBackupAvailability(QPointer<StartupErrorScreen> screen, AppDatabase *database)
{
    bool available = false;
    try {
        auto asking = database->hasPreMigrationBackup();
        available = co_await std::move(asking);
    } catch (...) {
        available = false;
    }
    if (screen)
        screen->setBackupAvailable(available);
}

// Expects the screen to be busy already. A good restore leaves by way of "/", where the start-up
// check runs again; a result of false brings the buttons back for another try.
QCoro::Task<> restoreBackup(QPointer<StartupErrorScreen> screen, AppDatabase *database, Navigator *navigator)
{
    auto restoring = database->restorePreMigrationBackup();
    const bool restored = co_await std::move(restoring);
    // Tested before either branch: the screen may have been destroyed during the restore, and then
    // there is nothing to navigate from or to show a message on.
    if (!screen)
        co_return;
    if (restored) {
        // The screen is being left: it stays busy, and the splash opens the restored file.
        navigator->go(QStringLiteral("/"));
        co_return;
    }
    // Ends the busy state first, so the buttons work again by the time the message is seen.
    screen->setBusy(false);
    TransientMessageBar::showMessage(screen, AppLocalizations::text(QStringLiteral("unexpected_error")));
}

} // namespace

StartupErrorScreen::StartupErrorScreen(std::optional<QString> code, AppDatabase &database, Navigator &navigator,
                                       QWidget *parent)
    : QWidget(parent), m_code(std::move(code)), m_database(database), m_navigator(navigator)
{
    setObjectName(QStringLiteral("StartupErrorScreen"));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, so the wrapped texts reflow, and it scrolls when
    // the window is too low for it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *pageLayout = new QHBoxLayout(page);
    auto *column = new QWidget(page);
    // The column takes the width first, up to 460 px; on a wider page the stretches on both sides
    // share the rest and keep it centred.
    column->setMaximumWidth(460);
    pageLayout->addStretch();
    pageLayout->addWidget(column, 1);
    pageLayout->addStretch();
    scroll->setWidget(page);

    auto *layout = new QVBoxLayout(column);
    layout->addStretch();
    auto *icon = new QLabel(column);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(52, 52));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    m_title = new QLabel(column);
    m_title->setObjectName(QStringLiteral("startupErrorTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setTextStyle(m_title, TextStyle::TitleLarge);
    layout->addWidget(m_title);

    m_message = new QLabel(column);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    m_codeChip = new QLabel(column);
    m_codeChip->setObjectName(QStringLiteral("errorCodeChip"));
    markChip(m_codeChip);
    m_codeChip->setAlignment(Qt::AlignCenter);
    // Decided once, as the code never changes after construction: a missing or an empty code hides
    // the chip.
    m_codeChip->setVisible(m_code && !m_code->isEmpty());
    layout->addWidget(m_codeChip, 0, Qt::AlignHCenter);

    m_retry = new QPushButton(column);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    setButtonKind(m_retry, ButtonKind::Filled);
    m_retry->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_retry->setMinimumHeight(52);
    layout->addWidget(m_retry);

    m_diagnostics = new QPushButton(column);
    m_diagnostics->setObjectName(QStringLiteral("diagnosticsButton"));
    setButtonKind(m_diagnostics, ButtonKind::Outlined);
    layout->addWidget(m_diagnostics);

    m_restore = new QPushButton(column);
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    setButtonKind(m_restore, ButtonKind::Outlined);
    // Hidden until the database confirms a copy, so the button never offers a restore that has not
    // been found possible.
    m_restore->setVisible(false);
    layout->addWidget(m_restore);

    m_progress = new QProgressBar(column);
    m_progress->setObjectName(QStringLiteral("busyIndicator"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    layout->addStretch();

    for (QPushButton *button : {m_retry, m_diagnostics, m_restore})
        activateOnReturn(button);
    // "/" opens the splash, which runs the whole start-up check again.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_navigator.go(QStringLiteral("/")); });
    connect(m_diagnostics, &QPushButton::clicked, this,
            [this] { m_navigator.go(QStringLiteral("/settings/error-log")); });
    connect(m_restore, &QPushButton::clicked, this, &StartupErrorScreen::confirmRestore);
    // Both calls write to widgets without a null check, so they follow the creation of all of
    // them.
    retranslate();
    updateIcons();
    // Stays last: a QCoro task runs at once up to its first real wait, so setBackupAvailable may
    // be called before the constructor returns and needs m_restore.
    runDetached(loadBackupAvailability(this, &m_database));
}

void StartupErrorScreen::setBackupAvailable(bool available)
{
    m_restore->setVisible(available);
}

// Keeps the flag, the buttons and the indicator in step. The hidden restore button is disabled as
// well, so if setBackupAvailable shows it during a busy spell it still cannot be clicked.
void StartupErrorScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton *button : {m_retry, m_diagnostics, m_restore})
        button->setEnabled(!busy);
    m_progress->setVisible(busy);
}

void StartupErrorScreen::confirmRestore()
{
    const ConfirmRequest request{
        AppLocalizations::text(QStringLiteral("restore_pre_migration_backup")),
        AppLocalizations::text(QStringLiteral("restore_pre_migration_confirm")),
        AppLocalizations::text(QStringLiteral("cancel")),
        AppLocalizations::text(QStringLiteral("restore_pre_migration_action")),
    };
    // The answer may arrive after the screen is destroyed, so the callback captures a guarded
    // pointer and not `this`.
    QPointer<StartupErrorScreen> screen(this);
    askConfirmation(this, request, [screen](ConfirmAnswer answer) {
        if (answer != ConfirmAnswer::Yes || !screen)
            return;
        // Set before the coroutine starts: this blocks a second restore, and a restore that fails
        // without waiting clears the flag again, which the reverse order would leave set.
        screen->setBusy(true);
        runDetached(restoreBackup(screen, &screen->m_database, &screen->m_navigator));
    });
}

void StartupErrorScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        updateIcons();
    QWidget::changeEvent(event);
}

// The colour is fixed when the icon is drawn, so a palette change needs a new icon. It is read
// from the button's own palette to match the button's text.
void StartupErrorScreen::updateIcons()
{
    m_restore->setIcon(AppIcons::restore().icon(18, m_restore->palette().color(QPalette::ButtonText)));
}

void StartupErrorScreen::retranslate()
{
    m_title->setText(AppLocalizations::text(QStringLiteral("startup_error_title")));
    m_message->setText(AppLocalizations::text(QStringLiteral("startup_error_message")));
    // Without a code this leaves only the label and a colon, which nobody sees because the
    // constructor has hidden the chip.
    m_codeChip->setText(AppLocalizations::text(QStringLiteral("startup_error_code")) + QStringLiteral(": ") +
                        m_code.value_or(QString()));
    m_retry->setText(AppLocalizations::text(QStringLiteral("startup_retry")));
    m_diagnostics->setText(AppLocalizations::text(QStringLiteral("open_diagnostics")));
    m_restore->setText(AppLocalizations::text(QStringLiteral("restore_pre_migration_backup")));
}

} // namespace kelmor
