/*
 * Lists the entries of the error journal as cards, opens one in a dialog, and exports or clears
 * the journal. A read started by `reload()` ends in either `showEntries()` or `showFailure()`, and
 * clearing goes through the same read again instead of emptying the list itself. The asynchronous
 * steps run detached from the screen and may outlast it, so they reach it through a guarded
 * pointer. The busy flag and the loaded entries together decide which buttons can be used.
 */
#include "features/pilot/presentation/error_log_screen.h"

#include "core/common/display_text.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/share_json_export.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelmor {

// The steps are static and take a QPointer because the screen may be destroyed while they are
// suspended. The pointer is then null, whereas a member coroutine would go on with a dangling
// `this`. After a wait, test it before touching the screen.
struct ErrorLogSteps {
    // A failed export frees the buttons and goes on to the journal of uncaught errors.
    static QCoro::Task<> exportLog(QPointer<ErrorLogScreen> screen, CoreProviders *core)
    {
        try {
            auto writing = core->errorLogServiceProvider.read().exportLog();
            const QString path = co_await std::move(writing);
            auto sharing = shareJsonExport(screen.data(), core, path, QStringLiteral("error_log_exported"));
            co_await std::move(sharing);
        } catch (...) {
            // Both ways out must reset the flag, otherwise the buttons would stay blocked after a
            // failure.
            if (screen)
                screen->setBusy(false);
            // Passed on, so that the failure still reaches the caller that runs the task.
            throw;
        }
        if (screen)
            screen->setBusy(false);
    }

    // The list is read again only after the wipe has finished. If the wipe throws, the reload is
    // skipped and the cards stay as they were.
    static QCoro::Task<> clear(QPointer<ErrorLogScreen> screen, ErrorLogService *log)
    {
        auto wiping = log->clear();
        co_await std::move(wiping);
        if (screen)
            screen->reload();
    }
};

// Loads the journal once on construction, not on each show. `updateButtons()` runs before the
// first read, so clearing is disabled until entries have arrived.
ErrorLogScreen::ErrorLogScreen(CoreProviders &core, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("ErrorLogScreen"), QStringLiteral("error_log"), navigator, parent), m_core(core)
{
    QVBoxLayout *layout = columnLayout();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_export = new TesterButton(DocumentIcons::share(), QStringLiteral("export_error_log"),
                                QStringLiteral("exportErrorLog"), column());
    m_clear = new TesterButton(DocumentIcons::deleteOutline(), QStringLiteral("clear_error_log"),
                               QStringLiteral("clearErrorLog"), column());
    for (TesterButton *button : {m_export, m_clear}) {
        // Two equally wide halves whatever their labels.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
    m_list = new QWidget(column());
    // The cards keep their own height; the space below goes to the stretch.
    m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    layout->addWidget(m_list);
    layout->addStretch();

    connect(m_export, &QPushButton::clicked, this, &ErrorLogScreen::exportLog);
    connect(m_clear, &QPushButton::clicked, this, &ErrorLogScreen::askToClear);
    updateButtons();
    reload();
}

// Serves the first load, the refresh after clearing and the retry offered by the failure view.
void ErrorLogScreen::reload()
{
    m_read.start<std::vector<ErrorLogEntry>>(
        this, m_core.errorLogServiceProvider.read().list(),
        [this](std::vector<ErrorLogEntry> entries) { showEntries(std::move(entries)); },
        [this](std::exception_ptr) { showFailure(); });
}

// Takes the first text that is present and not empty: the user message, then the technical one,
// then a general phrase. An entry with an empty user message and the technical message "disk full"
// is titled "disk full".
QString ErrorLogScreen::entryTitle(const ErrorLogEntry &entry)
{
    if (entry.userMessage && !entry.userMessage->isEmpty())
        return *entry.userMessage;
    if (entry.technicalMessage && !entry.technicalMessage->isEmpty())
        return *entry.technicalMessage;
    return AppLocalizations::text(QStringLiteral("unexpected_error"));
}

// Time and category are always there; the screen is added only when it is known, which avoids a
// trailing separator.
QString ErrorLogScreen::entrySubtitle(const ErrorLogEntry &entry)
{
    QString subtitle = standardDateTimeText(entry.createdAt) + QStringLiteral(" · ") + entry.category;
    if (entry.screen && !entry.screen->isEmpty())
        subtitle += QStringLiteral(" · ") + *entry.screen;
    return subtitle;
}

// Time, level and category always come first; of the four optional fields only the filled ones
// follow. An entry with nothing but a technical message gives four lines.
QStringList ErrorLogScreen::detailLines(const ErrorLogEntry &entry)
{
    QStringList lines{standardDateTimeText(entry.createdAt), entry.level, entry.category};
    for (const std::optional<QString> &field : {entry.screen, entry.action, entry.userMessage, entry.technicalMessage})
        if (field && !field->isEmpty())
            lines.append(*field);
    return lines;
}

// The entries are replaced together with all cards, since each card refers to its entry by
// position.
void ErrorLogScreen::showEntries(std::vector<ErrorLogEntry> entries)
{
    m_entries = std::move(entries);
    m_loaded = true;
    m_failure = nullptr;
    // Direct children only: a card deletes its own children, and listing those too would delete
    // them twice. `m_cards` still holds the deleted pointers until it is cleared next.
    qDeleteAll(m_list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_cards.clear();
    if (m_entries.empty()) {
        auto *card = new AppListCard({AppColors::of(this).success, DocumentIcons::checkCircle(),
                                      AppLocalizations::text(QStringLiteral("no_errors")), std::nullopt, nullptr, {}, {}},
                                     m_list);
        card->setObjectName(QStringLiteral("noErrorsCard"));
        m_listLayout->addWidget(card);
    }
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const ErrorLogEntry &entry = m_entries.at(std::size_t(i));
        // The tap handler captures the index and not the loop's reference, which would not outlive
        // this call.
        auto *card = new AppListCard({AppColors::of(this).danger, AppIcons::errorOutline(), entryTitle(entry),
                                      entrySubtitle(entry), nullptr, [this, i] { showDetails(i); }, {}},
                                     m_list);
        card->setObjectName(QStringLiteral("errorLogEntry"));
        m_listLayout->addWidget(card);
        m_cards.append(card);
    }
    updateButtons();
    showContent();
}

void ErrorLogScreen::showFailure()
{
    m_failure = showReadFailure(QStringLiteral("unexpected_error"), [this] { reload(); });
}

// The bounds check turns an index without an entry into no action.
void ErrorLogScreen::showDetails(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("errorDetailsDialog"));
    // Every call creates a new dialog, so it has to delete itself on closing or they would pile up
    // under the screen.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(AppLocalizations::text(QStringLiteral("error_details")));
    dialog->resize(480, 360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(dialog->windowTitle(), dialog);
    setTextStyle(title, TextStyle::TitleLarge);
    layout->addWidget(title);
    // Created without a parent because the scroll area takes ownership in `setWidget()`.
    auto *text = new QLabel(detailLines(m_entries.at(std::size_t(index))).join(QLatin1Char('\n')));
    text->setObjectName(QStringLiteral("errorDetailsText"));
    // Logged messages may contain angle brackets; as plain text they are shown unchanged.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *scroll = new QScrollArea(dialog);
    // The label follows the width of the view and wraps there, so the horizontal bar can be off
    // and long entries scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    layout->addWidget(scroll, 1);
    auto *back = new QPushButton(AppLocalizations::text(QStringLiteral("back")), dialog);
    back->setObjectName(QStringLiteral("errorDetailsBack"));
    setButtonKind(back, ButtonKind::Text);
    back->setDefault(true);
    connect(back, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(back, 0, Qt::AlignRight);
    // Returns at once, unlike `exec()`, and leaves the dialog open; the focus is set after it is
    // shown.
    dialog->open();
    back->setFocus();
}

// The flag is set before the task starts, because the task begins running within the call and
// could already have reset it. Setting it afterwards might leave the screen busy for good.
void ErrorLogScreen::exportLog()
{
    if (m_busy)
        return;
    setBusy(true);
    runDetached(ErrorLogSteps::exportLog(this, &m_core));
}

// Does nothing during an export or with no entries. The answer arrives later, so the screen is
// checked again through `self` before the wipe starts.
void ErrorLogScreen::askToClear()
{
    if (m_busy || m_entries.empty())
        return;
    QPointer<ErrorLogScreen> self(this);
    ErrorLogService *log = &m_core.errorLogServiceProvider.read();
    askConfirmation(this,
                    {AppLocalizations::text(QStringLiteral("clear_error_log")),
                     AppLocalizations::text(QStringLiteral("clear_error_log_confirm")),
                     AppLocalizations::text(QStringLiteral("cancel")), AppLocalizations::text(QStringLiteral("delete"))},
                    [self, log](ConfirmAnswer answer) {
                        if (answer == ConfirmAnswer::Yes && self)
                            runDetached(ErrorLogSteps::clear(self, log));
                    });
}

void ErrorLogScreen::changeEvent(QEvent *event)
{
    TesterScreen::changeEvent(event);
    // A change event can arrive before the constructor has created the list.
    if (!m_list || event->type() != QEvent::PaletteChange)
        return;
    // The cards' accents are painted, not styled: they follow the theme here.
    for (AppListCard *card : std::as_const(m_cards))
        card->setAccent(AppColors::of(this).danger);
    // The card for an empty journal is not in `m_cards` and is found by its object name.
    if (auto *empty = m_list->findChild<AppListCard *>(QStringLiteral("noErrorsCard")))
        empty->setAccent(AppColors::of(this).success);
}

void ErrorLogScreen::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

// Must follow every change of the busy flag or the entries. Clearing needs at least one entry,
// while the export does not depend on there being any.
void ErrorLogScreen::updateButtons()
{
    m_export->setBusy(m_busy);
    m_clear->setEnabled(!m_busy && !m_entries.empty());
}

} // namespace kelmor
