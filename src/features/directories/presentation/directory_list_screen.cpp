/*
 * Shows the rows of one directory table and lets the user search, sort, open, add and bulk-delete
 * them. The constructor builds the widgets, then fills in the texts and starts the read, whose
 * result sets the loaded or failed flag. What is visible is worked out afresh in updateMode() from
 * those flags, the selection and the model, so a change to any of them has to be followed by that
 * call. Selection mode has no flag of its own: it is on while the selection holds an id. A bulk
 * delete runs as a detached coroutine that reports back to the screen, which then reads the table
 * again.
 */
#include "features/directories/presentation/directory_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/delete_question.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/transient_message_bar.h"
#include "features/directories/application/directory_bulk_delete.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/application/directory_tables.h"
#include "features/directories/data/directory_repository.h"
#include "features/directories/directory_providers.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/directories/presentation/directory_row_delegate.h"
#include "features/directories/presentation/directory_selection_bar.h"
#include "features/directories/presentation/directory_toolbar.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/sync/application/company_admin_state.h"
#include "features/sync/sync_providers.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kDirectoryListScreen = QStringLiteral("directory_list");
constexpr int kLongPressMs = 500;

// A free function, so that it needs nothing from the screen after the wait: the delete runs to its
// end even if the screen is closed meanwhile, and the QPointer is then null and the report is
// skipped. The repository pointer has to stay valid throughout.
QCoro::Task<> deleteRows(QPointer<DirectoryListScreen> screen, DirectoryRepository *directories, QString table,
                         QList<QString> ids)
{
    // Counted first, because the list is moved away on the next line.
    const int processed = int(ids.size());
    auto deleting = deleteDirectoryRows(directories, table, std::move(ids));
    const int failures = co_await std::move(deleting);
    if (screen)
        screen->deleteFinished(processed, failures);
}

// The shortcut fires while the focus is on the screen or one of its children, so the same keys
// stay free elsewhere in the window. The screen is both its parent and the context of the
// connection, so neither outlives it.
QShortcut *shortcut(QWidget *screen, const QKeySequence &keys, std::function<void()> action)
{
    auto *s = new QShortcut(keys, screen);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(s, &QShortcut::activated, screen, std::move(action));
    return s;
}

} // namespace

DirectoryListScreen::DirectoryListScreen(QString table, CoreProviders &core, DirectoryProviders &directories,
                                         SyncProviders &sync, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_table(std::move(table)), m_core(core), m_directories(directories), m_sync(sync),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("DirectoryListScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_model = new DirectoryListModel(m_table, this);

    QList<QWidget *> actions;
    // For a table without an Excel type both buttons stay null, which retranslate() and callers of
    // importButton() and exportButton() must allow for. The type is copied into the handler
    // because `excelType` ends with this block.
    if (const std::optional<QString> excelType = directoryExcelType(m_table)) {
        m_import = makeIconToolButton(DirectoryIcons::upload(), QString(), QStringLiteral("directoryImport"), this);
        m_export = makeIconToolButton(DirectoryIcons::download(), QString(), QStringLiteral("directoryExport"), this);
        connect(m_import, &QToolButton::clicked, this,
                [this, type = *excelType] { m_navigator.push(QStringLiteral("/excel/import/") + type); });
        connect(m_export, &QToolButton::clicked, this, [this] { m_navigator.push(QStringLiteral("/excel/export")); });
        actions = {m_import, m_export};
    }
    // The title is left empty here; retranslate() sets it, as it does the texts of the empty
    // pages.
    m_appBar = new KelmorAppBar(m_navigator, {QString(), QStringLiteral("/dashboard"), actions, true, true, {}}, this);
    m_selectionBar = new DirectorySelectionBar(this);
    connect(m_selectionBar, &DirectorySelectionBar::closeRequested, this, &DirectoryListScreen::clearSelection);
    // Both requests lead to the same toggle, which decides from the shown rows and not from the
    // button pressed.
    connect(m_selectionBar, &DirectorySelectionBar::selectAllRequested, this, &DirectoryListScreen::toggleSelectAll);
    connect(m_selectionBar, &DirectorySelectionBar::deselectAllRequested, this,
            &DirectoryListScreen::toggleSelectAll);
    connect(m_selectionBar, &DirectorySelectionBar::deleteRequested, this, &DirectoryListScreen::askDeleteSelected);

    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(QStringLiteral("directoryBusy"));
    // A range of 0 to 0 makes Qt show a moving bar without a percentage; the delete reports just
    // its final outcome.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->hide();

    m_toolbar = new DirectoryToolbar(this);
    // The model filters and sorts, but the counts, the select-all state and the page shown depend
    // on its rows, so updateMode() has to follow. A search that matches nothing, for example,
    // swaps the list for the nothing-found page.
    connect(m_toolbar, &DirectoryToolbar::searchTextChanged, this, [this](const QString &text) {
        m_model->setQuery(text);
        updateMode();
    });
    connect(m_toolbar, &DirectoryToolbar::sortChosen, this, [this](DirectorySort sort) {
        m_model->setSort(sort);
        updateMode();
    });
    connect(m_toolbar, &DirectoryToolbar::descendingChanged, this, [this](bool descending) {
        m_model->setDescending(descending);
        updateMode();
    });

    m_body = new LoadStatePages(this);
    m_body->setObjectName(QStringLiteral("directoryBody"));
    // With the vertical hint ignored, a tall page cannot force the screen higher; the body takes
    // what the bars leave.
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("directoryList"));
    m_list->setModel(m_model);
    m_delegate = new DirectoryRowDelegate(m_table, m_list);
    m_list->setItemDelegate(m_delegate);
    // The view measures one row and uses that height for the rest, so the delegate must give rows
    // of equal height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The room under the last card leaves the floating Add button clear of it.
    markCardList(m_list, true);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This is Qt's own current row, used for the keyboard. The rows marked for deletion live in
    // m_selection.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_list->setCursor(Qt::PointingHandCursor);
    // Key presses reach the list itself, while mouse and context menu events reach its viewport,
    // so both are watched.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // Qt also sends a click when a long press is released. Without this test a row selected by
    // holding it would be toggled off again as the button comes up.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_heldLong)
            return;
        tapRow(index.row());
    });
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kLongPressMs);
    // The flag is set even when longPressRow() declines, so a long hold in selection mode changes
    // nothing: the click that follows is dropped as well.
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_heldLong = true;
        longPressRow(m_heldRow);
    });

    m_noRecords = new EmptyState({directoryTableIcon(m_table), QString(), QString(), [this] { openNewRow(); }}, m_body);
    m_noRecords->setObjectName(QStringLiteral("directoryEmpty"));
    // No action text and no handler, so retranslate() sets just the message of this page.
    m_nothingFound = new EmptyState({DocumentIcons::searchOff(), QString(), std::nullopt, {}}, m_body);
    m_nothingFound->setObjectName(QStringLiteral("directoryNothingFound"));
    for (QWidget *page : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_noRecords),
                          static_cast<QWidget *>(m_nothingFound)})
        m_body->addContent(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_selectionBar);
    layout->addWidget(m_busyBar);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_body, 1);

    // Made last so that Tab reaches it after the list.
    m_add = new QPushButton(this);
    // Kept out of the layout; placeAddButton() lays it over the lower right corner.
    m_add->setObjectName(QStringLiteral("directoryAdd"));
    setButtonKind(m_add, ButtonKind::Fab);
    activateOnReturn(m_add);
    connect(m_add, &QPushButton::clicked, this, &DirectoryListScreen::openNewRow);

    // The toolbar is hidden while there are no rows to search, and its field could not take the
    // focus then.
    shortcut(this, QKeySequence::Find, [this] {
        if (m_toolbar->isVisible())
            m_toolbar->searchField()->setFocus(Qt::ShortcutFocusReason);
    });
    shortcut(this, QKeySequence::New, [this] {
        if (!inSelectionMode())
            openNewRow();
    });
    // Works in normal mode too and switches selection mode on. Unlike toggleSelectAll(), a second
    // press does not clear the rows.
    shortcut(this, QKeySequence::SelectAll, [this] {
        const QList<QString> shown = m_model->shownIds();
        if (!shown.isEmpty())
            setSelection(m_selection.selectAll(shown));
    });
    // No test is needed here, since askDeleteSelected() makes its own.
    shortcut(this, QKeySequence::Delete, [this] { askDeleteSelected(); });

    // The administrator state can become known after the screen is made; updateMode() then asks
    // offersDelete() again.
    connect(&m_sync.isCompanyAdminProvider.read(), &CompanyAdminState::changed, this, &DirectoryListScreen::updateMode);

    // These two come last because they use the bars, the pages, the delegate and the Add button
    // without testing for null.
    retranslate();
    reload();
}

DirectoryListScreen::~DirectoryListScreen() = default;

// The old rows stay in the model during the read, hidden because m_loaded is false. The selection
// is replaced directly and not through setSelection(), which returns early when nothing is
// selected, whereas updateMode() has to run here in any case.
void DirectoryListScreen::reload()
{
    m_loaded = false;
    m_failed = false;
    m_selection = SelectionModel::empty();
    m_model->setSelection(m_selection);
    updateMode();
    m_read.start<QList<DirectoryEntity>>(
        this, m_directories.directoryRepositoryProvider.read().list(m_table, DirectoryScope::device()),
        [this](QList<DirectoryEntity> rows) { showRows(std::move(rows)); },
        [this](std::exception_ptr error) {
            // Logging runs detached, so the error page does not wait for it.
            runDetached(m_core.errorReportingProvider.read().logError(errorText(error), std::nullopt,
                                                                      QStringLiteral("load"), kDirectoryListScreen));
            showLoadFailure();
        });
}

// An empty result still counts as loaded, which is how updateBody() tells a table without rows
// from one still being read.
void DirectoryListScreen::showRows(QList<DirectoryEntity> rows)
{
    m_loaded = true;
    m_model->setRows(std::move(rows));
    updateMode();
}

void DirectoryListScreen::showLoadFailure()
{
    m_failed = true;
    // The error page has to exist before updateMode(), because updateBody() fetches it through
    // errorView(). Its retry goes through reload(), which clears the failed flag.
    m_body->showError({.messageKey = QStringLiteral("unexpected_error"),
                       .actionKey = QStringLiteral("startup_retry"),
                       .onAction = [this] { reload(); },
                       .icon = DocumentIcons::errorOutline()},
                      true);
    updateMode();
}

EmptyState *DirectoryListScreen::errorView() const
{
    return m_body->errorView();
}

bool DirectoryListScreen::offersDelete() const
{
    // Tables that need no administrator are answered before the account is looked at.
    if (!bulkDeleteNeedsAdministrator(m_table))
        return true;
    // Unknown (still being read, or the read failed) counts as no.
    return m_sync.isCompanyAdminProvider.read().value().value_or(false);
}

void DirectoryListScreen::tapRow(int row)
{
    // Row numbers count the rows left by the search, and -1 stands for no row. The id is looked up
    // at once because ids, not row numbers, are what the selection keeps. Tapping the last
    // selected row empties the selection and so ends selection mode.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QString id = m_model->shownRow(row).id;
    if (inSelectionMode())
        setSelection(m_selection.toggle(id));
    else
        m_navigator.push(directoryEditRoute(m_table, id));
}

void DirectoryListScreen::longPressRow(int row)
{
    // The row number was taken when the button went down, and a search or reload may have
    // shortened the list before the timer fired.
    if (inSelectionMode() || row < 0 || row >= m_model->rowCount())
        return;
    setSelection(m_selection.toggle(m_model->shownRow(row).id));
}

void DirectoryListScreen::toggleSelectAll()
{
    const QList<QString> shown = m_model->shownIds();
    // Just the shown ids are handed over, so this works on the rows the current search leaves.
    // Rows selected earlier and hidden since do not affect which way it toggles.
    setSelection(m_selection.allSelected(shown) ? m_selection.clearVisible(shown) : m_selection.selectAll(shown));
}

void DirectoryListScreen::clearSelection()
{
    setSelection(SelectionModel::empty());
}

void DirectoryListScreen::setSelection(SelectionModel selection)
{
    // An equal selection stops here, before any repaint or change of focus.
    if (selection == m_selection)
        return;
    // Has to be read before the assignment, since the mode is derived from m_selection.
    const bool wasSelecting = inSelectionMode();
    m_selection = std::move(selection);
    m_model->setSelection(m_selection);
    updateMode();
    // Leaving the mode hides the bar that may hold the focus; the list keeps it.
    if (wasSelecting != inSelectionMode() && (!focusWidget() || !focusWidget()->isVisible()))
        m_list->setFocus();
}

void DirectoryListScreen::askDeleteSelected()
{
    // Both the bar's button and the Delete key arrive here, so the conditions are tested here and
    // not by the callers.
    if (!inSelectionMode() || m_busy || !offersDelete())
        return;
    // The answer comes later, when the screen may be closed, busy or without a selection, hence
    // the QPointer and the second test.
    askToDeleteSelected(this, m_selection.length(), [self = QPointer<DirectoryListScreen>(this)] {
        if (!self || self->m_busy || !self->inSelectionMode())
            return;
        // Set before the coroutine starts, because a QCoro task runs at once up to its first wait.
        // Were it to finish straight away, deleteFinished() would clear the flag first and a later
        // setBusy(true) would leave the screen busy.
        self->setBusy(true);
        // The ids as they are now; rows the search hides go too.
        runDetached(deleteRows(self, &self->m_directories.directoryRepositoryProvider.read(), self->m_table,
                               self->m_selection.ids()));
    });
}

// The reload empties the selection, so selection mode ends even when some rows failed. The number
// in the message depends on the outcome: 5 rows with 2 failures give the partial text with 2,
// while 5 rows with none give the done text with 5.
void DirectoryListScreen::deleteFinished(int processed, int failures)
{
    setBusy(false);
    reload();
    const QString message =
        failures > 0 ? AppLocalizations::text(QStringLiteral("deleteSelectedPartial"))
                           .replace(QStringLiteral("%d"), QString::number(failures))
                     : AppLocalizations::text(QStringLiteral("deleteSelectedDone"))
                           .replace(QStringLiteral("%d"), QString::number(processed));
    TransientMessageBar::showMessage(this, message);
}

void DirectoryListScreen::setBusy(bool busy)
{
    m_busy = busy;
    updateMode();
}

void DirectoryListScreen::openNewRow()
{
    m_navigator.push(directoryNewRoute(m_table));
}

// Answers from the page on display and not from the flags, so it agrees with what the user sees. A
// page that is none of the three content pages counts as loading unless the body reports an error.
DirectoryListScreen::Body DirectoryListScreen::body() const
{
    QWidget *page = m_body->currentWidget();
    if (page == m_list)
        return Body::List;
    if (page == m_noRecords)
        return Body::Empty;
    if (page == m_nothingFound)
        return Body::NothingFound;
    return m_body->state() == LoadStatePages::State::Error ? Body::Error : Body::Loading;
}

// Safe to repeat, as it derives everything from the current state and changes neither the
// selection nor the rows.
void DirectoryListScreen::updateMode()
{
    const bool selecting = inSelectionMode();
    m_appBar->setVisible(!selecting);
    m_selectionBar->setVisible(selecting);
    m_busyBar->setVisible(selecting && m_busy);
    m_delegate->setSelectionMode(selecting);
    if (selecting)
        m_selectionBar->showState(m_selection.length(), m_selection.allSelected(m_model->shownIds()), offersDelete(),
                                  !m_busy);
    m_toolbar->setCounts(m_model->rowCount(), m_model->totalCount());
    updateBody();
    // The button stays available while the rows load; selection mode and a failed read hide it.
    m_add->setVisible(!selecting && !m_failed);
    placeAddButton();
    // The selection mode set on the delegate above changes how rows are drawn without a change in
    // the model, so the view is told to repaint.
    m_list->viewport()->update();
}

// The order of the tests matters. A failed read leaves m_loaded false, so failure must be tested
// before loading, or the loading page would stay up instead of the error.
void DirectoryListScreen::updateBody()
{
    const bool selecting = inSelectionMode();
    // The total ignores the search: with 12 rows and a search that matches none, the total is 12
    // and the row count 0, which gives the nothing-found page and not the empty one.
    const bool hasRows = m_loaded && m_model->totalCount() > 0;
    QWidget *page = nullptr;
    if (selecting)
        page = m_list; // selection mode shows the list alone, empty or not
    else if (m_failed)
        page = m_body->errorView();
    else if (!m_loaded)
        page = m_body->loadingPage();
    else if (!hasRows)
        page = m_noRecords;
    else
        page = m_model->rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_nothingFound;
    // Stays visible on the nothing-found page so that the search can be changed, and is settled
    // before the focus code below asks about it.
    m_toolbar->setVisible(hasRows && !m_failed);
    if (m_body->currentWidget() != page) {
        // Has to be asked before the switch, while the old page is still the current one.
        const bool hadFocus = m_body->currentWidget() && m_body->currentWidget()->isAncestorOf(focusWidget());
        m_body->setCurrentWidget(page);
        // Focus on a page that went away would be lost with it.
        if (hadFocus && m_toolbar->isVisible())
            m_toolbar->searchField()->setFocus();
    }
}

// Sized first because the text differs by language, then placed 16 pixels from the right and
// bottom edges: a 100 by 40 button on a 1000 by 600 screen goes to (884, 544). Raising it keeps it
// above the body.
void DirectoryListScreen::placeAddButton()
{
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 16, height() - m_add->height() - 16);
    m_add->raise();
}

int DirectoryListScreen::currentRow() const
{
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

bool DirectoryListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries the keypad modifier, which is masked out so that it works
        // like Return.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool menu = key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (currentRow() >= 0 && plain &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            // Returning true keeps the key from the list, which would otherwise handle it as well.
            tapRow(currentRow());
            return true;
        }
        if (currentRow() >= 0 && menu) {
            longPressRow(currentRow());
            return true;
        }
    } else if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Clears the mark of an earlier long press, so that this press can end in a normal
            // click.
            m_heldLong = false;
            if (mouse->button() == Qt::LeftButton) {
                // A press below the last row gives -1 and starts no timer.
                m_heldRow = m_list->indexAt(mouse->position().toPoint()).row();
                if (m_heldRow >= 0)
                    m_hold->start();
            }
            break;
        }
        // Letting go or leaving the list before the 500 ms are up cancels the long press.
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
            m_hold->stop();
            break;
        case QEvent::ContextMenu: {
            const auto *menu = static_cast<QContextMenuEvent *>(event);
            const QModelIndex index = m_list->indexAt(menu->pos());
            if (index.isValid()) {
                // In selection mode this leaves the row as it is, but the event is still consumed.
                longPressRow(index.row());
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    // Mouse presses and releases are passed on, since the list needs them to send its clicked
    // signal.
    return QWidget::eventFilter(watched, event);
}

void DirectoryListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the button, so it has to follow each new size here.
    placeAddButton();
}

// m_add is the last child made, so once it is set the widgets that retranslate() uses exist too.
// Its icon is drawn in a theme colour and must be made again when the palette changes.
void DirectoryListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Events during construction (the surface role repolishes) come before the children.
    if (event->type() == QEvent::LanguageChange && m_add)
        retranslate();
    else if (event->type() == QEvent::PaletteChange && m_add)
        m_add->setIcon(DocumentIcons::plus().icon(20, shownTheme(this).scheme.onPrimary));
}

void DirectoryListScreen::retranslate()
{
    m_appBar->setTitle(directoryListTitle(m_table));
    // The two buttons are made together, so testing one covers both.
    if (m_import) {
        m_import->setToolTip(AppLocalizations::text(QStringLiteral("importData")));
        // Gives screen readers the same words as the tooltip.
        m_import->setAccessibleName(m_import->toolTip());
        m_export->setToolTip(AppLocalizations::text(QStringLiteral("exportData")));
        m_export->setAccessibleName(m_export->toolTip());
    }
    m_add->setText(AppLocalizations::text(QStringLiteral("add")));
    m_add->setIcon(DocumentIcons::plus().icon(20, shownTheme(this).scheme.onPrimary));
    m_noRecords->messageLabel()->setText(AppLocalizations::text(QStringLiteral("empty")));
    m_noRecords->actionButton()->setText(AppLocalizations::text(QStringLiteral("add")));
    m_nothingFound->messageLabel()->setText(AppLocalizations::text(QStringLiteral("nothingFound")));
    m_model->retranslate();
    // A new text can change the button's width, so its place is worked out again.
    placeAddButton();
}

} // namespace kelmor
