/*
 * Shows the stored documents as a filterable list and, on a wide window, a preview beside it. A
 * load ends in showItems or showLoadFailure, which set the flags that updateBody turns into one
 * visible page. Filter signals change the model first and then call updateBody, which counts the
 * rows left. A click or Enter reaches openRow, which passes the id to select or to the navigator
 * depending on m_wide. The choice is kept as an id, not a row number, because rows move when the
 * data or the filters change.
 */
#include "features/documents/presentation/documents_history_screen.h"

#include "core/database/local_data_revision.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/history_filters.h"
#include "features/documents/presentation/history_row_delegate.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

// The screen name under which a failed load is logged.
const QString kDocumentsHistoryScreen = QStringLiteral("documents_history");

} // namespace

DocumentsHistoryScreen::DocumentsHistoryScreen(bool asTab, CoreProviders &core, DocumentProviders &documents,
                                               Navigator &navigator, PreviewFactory previewFactory, QWidget *parent)
    : QWidget(parent), m_core(core), m_documents(documents), m_navigator(navigator),
      m_previewFactory(std::move(previewFactory))
{
    setObjectName(QStringLiteral("DocumentsHistoryScreen"));
    setProperty("embedded", asTab);
    setSurfaceRole(this, SurfaceRole::Page);
    // The model has to exist before buildColumn, which hands it to the list view.
    m_model = new DocumentHistoryModel(appTranslate(), this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildColumn(asTab), 1);
    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("historyDivider"));
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFixedWidth(1);
    layout->addWidget(m_divider);
    layout->addWidget(buildPane(), 1);

    // This can fire before the screen was ever shown. reload then sets m_started, so the first
    // showEvent does not start a second load.
    connect(&core.localDataRevisionProvider.read(), &LocalDataRevision::changed, this, &DocumentsHistoryScreen::reload);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // F5 acts only while the focus is on this screen or one of its children, so it does not reload
    // the history from elsewhere in the same window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &DocumentsHistoryScreen::reload);

    // These come last because they touch widgets from both builders: retranslate fills the texts
    // that were created empty, updateBody picks the loading page as nothing is loaded yet, and
    // updateLayout decides whether the pane shows.
    retranslate();
    updateBody();
    updateLayout();
}

DocumentsHistoryScreen::~DocumentsHistoryScreen() = default;

// Builds the list side and wires its input. The titles and messages are created empty, so
// retranslate must run before the column is seen.
QWidget *DocumentsHistoryScreen::buildColumn(bool asTab)
{
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("historyColumn"));
    m_appBar = new KelmorAppBar(m_navigator, {QString(), QStringLiteral("/dashboard"), {}, !asTab, true}, m_column);
    m_filters = new HistoryFilters(m_column);

    m_body = new LoadStatePages(m_column);
    m_body->setObjectName(QStringLiteral("historyBody"));
    // The empty views may be cut on a short window: as a home tab this screen must not
    // hold the whole window to their height.
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setModel(m_model);
    m_delegate = new HistoryRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // A row whose number and chips do not fit side by side is taller (HistoryRowDelegate),
    // and which rows those are changes with the width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    markCardList(m_list);
    m_list->setMouseTracking(true);
    // Rows can differ in height, so scrolling by whole rows would move in uneven jumps.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setCursor(Qt::PointingHandCursor);
    // The list's key presses pass through eventFilter first, which makes Enter open a row as a
    // click does.
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    // This view stands for documents that exist but are all filtered out, so its button resets the
    // filters. m_noDocuments stands for an empty store and offers to create a document instead.
    m_filteredEmpty = new EmptyState({DocumentIcons::searchOff(), QString(), QString(), [this] { resetFilters(); }},
                                     m_body);
    m_filteredEmpty->setObjectName(QStringLiteral("historyFilteredEmpty"));
    m_noDocuments = new EmptyState({AppIcons::receiptLong(), QString(), QString(),
                                    [this] { m_navigator.push(QStringLiteral("/documents/new")); }},
                                   m_body);
    m_noDocuments->setObjectName(QStringLiteral("historyNoDocuments"));
    for (QWidget *page : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_filteredEmpty),
                          static_cast<QWidget *>(m_noDocuments)})
        m_body->addContent(page);

    // The model is filtered before updateBody runs, because the row count decides between the list
    // and an empty view. The two dropdown handlers below keep the same order.
    connect(m_filters, &HistoryFilters::searchTextChanged, this, [this](const QString &text) {
        m_model->setQuery(text);
        updateBody();
    });
    connect(m_filters, &HistoryFilters::typeChosen, this, [this](std::optional<DocumentType> type) {
        m_model->setTypeFilter(type);
        updateBody();
    });
    connect(m_filters, &HistoryFilters::statusChosen, this, [this](std::optional<DocumentStatus> status) {
        m_model->setStatusFilter(status);
        updateBody();
    });
    connect(m_filters, &HistoryFilters::resetRequested, this, &DocumentsHistoryScreen::resetFilters);

    auto *layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_filters);
    layout->addWidget(m_body, 1);

    // Continues the tab chain that HistoryFilters sets up inside itself, so Tab goes from the
    // reset button to the rows.
    setTabOrder(m_filters->resetButton(), m_list);
    return m_column;
}

// The hint is the pane's first page and stays until select adds a preview. From then on one
// preview replaces another and the hint does not return.
QWidget *DocumentsHistoryScreen::buildPane()
{
    m_pane = new QStackedWidget(this);
    m_pane->setObjectName(QStringLiteral("historyDetailPane"));
    m_hint = new QLabel(m_pane);
    m_hint->setObjectName(QStringLiteral("historySelectHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setMargin(24);
    setTextStyle(m_hint, TextStyle::BodyMediumMuted);
    m_pane->addWidget(m_hint);
    return m_pane;
}

// Safe to call while a load is running: m_read delivers only the newest one. updateBody shows the
// loading page only before the first success; later the rows stay in place, and after a failure
// the error page stays, until showItems runs.
void DocumentsHistoryScreen::reload()
{
    m_started = true;
    updateBody();
    m_read.start<QList<DocumentHistoryItem>>(
        this,
        loadDocumentHistory(m_documents.documentRepositoryProvider.read(),
                            m_documents.displayNameResolverProvider.read()),
        [this](QList<DocumentHistoryItem> items) { showItems(std::move(items)); },
        [this](std::exception_ptr error) {
            // The user sees the failure at once; the logging runs detached, so the screen does not
            // wait for it.
            showLoadFailure();
            runDetached(m_core.errorReportingProvider.read().logError(
                errorText(error), std::nullopt, QStringLiteral("load_history"), kDocumentsHistoryScreen));
        });
}

// Both flags are set before updateBody, which reads them, and the model is filled before
// restoreCurrentRow, which searches it.
void DocumentsHistoryScreen::showItems(QList<DocumentHistoryItem> items)
{
    m_loaded = true;
    m_failed = false;
    m_model->setItems(std::move(items));
    updateBody();
    restoreCurrentRow();
}

// Takes the list away even if rows were loaded earlier. m_failed keeps it so: typing in the search
// field calls updateBody, which would otherwise bring the rows back over the error.
void DocumentsHistoryScreen::showLoadFailure()
{
    m_failed = true;
    m_body->showError({.messageKey = QStringLiteral("unexpected_error"),
                       .actionKey = QStringLiteral("startup_retry"),
                       .onAction = [this] { reload(); },
                       .icon = DocumentIcons::errorOutline()},
                      true);
}

EmptyState *DocumentsHistoryScreen::errorView() const
{
    return m_body->errorView();
}

// Derived from the visible page rather than stored, so it cannot drift from what is shown. Content
// that is not the list is one of the two empty views.
DocumentsHistoryScreen::Body DocumentsHistoryScreen::body() const
{
    switch (m_body->state()) {
    case LoadStatePages::State::Loading:
        return Body::Loading;
    case LoadStatePages::State::Error:
        return Body::Error;
    case LoadStatePages::State::Content:
        break;
    }
    return m_body->currentWidget() == m_list ? Body::List : Body::Empty;
}

EmptyState *DocumentsHistoryScreen::emptyView() const
{
    if (m_body->currentWidget() == m_filteredEmpty)
        return m_filteredEmpty;
    if (m_body->currentWidget() == m_noDocuments)
        return m_noDocuments;
    return nullptr;
}

// The order of the tests is the rule: a failure outranks everything, then a missing first load,
// then the rows. With 12 documents and a search that matches none, rowCount is 0 but hasItems is
// true, so the filtered view appears.
void DocumentsHistoryScreen::updateBody()
{
    QWidget *page = nullptr;
    if (m_failed)
        page = m_body->errorView();
    else if (!m_loaded)
        page = m_body->loadingPage();
    else if (m_model->rowCount() > 0)
        page = m_list;
    else
        page = m_model->hasItems() ? m_filteredEmpty : m_noDocuments;
    if (m_body->currentWidget() != page) {
        // Has to be read before the switch. isAncestorOf also holds for the page itself, so a
        // focused list counts as well as a focused button on an empty view.
        const bool hadFocus = m_body->currentWidget() && m_body->currentWidget()->isAncestorOf(focusWidget());
        m_body->setCurrentWidget(page);
        // Focus on a page that went away would be lost with it.
        if (hadFocus)
            m_filters->searchField()->setFocus();
    }
}

// HistoryFilters::clear emits nothing to this screen, so the model has to be reset separately.
// Rows that were filtered out are back afterwards, which lets the chosen document become the
// current row again.
void DocumentsHistoryScreen::resetFilters()
{
    m_filters->clear();
    m_model->resetFilters();
    updateBody();
    restoreCurrentRow();
}

// A row outside the model is ignored. The row number is turned into an id at once, as only the id
// stays valid when rows move.
void DocumentsHistoryScreen::openRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QString id = m_model->item(row).document.id;
    if (m_wide)
        select(id);
    else
        m_navigator.push(QStringLiteral("/documents/") + id + QStringLiteral("/preview?source=history"));
}

// Choosing the shown document again does nothing, which keeps its preview and whatever the user
// has done in it. The delegate learns the id before the repaint, so the mark moves from the old
// row to the new one.
void DocumentsHistoryScreen::select(const QString &id)
{
    if (id == m_selectedId)
        return;
    m_selectedId = id;
    m_delegate->setSelectedId(id);
    m_list->viewport()->update();
    // A new preview for each other document, so none of the previous one's state lingers.
    if (m_preview) {
        // Removing a page from a stacked widget does not delete it. deleteLater waits for the
        // event loop, so an event the old preview is still handling can finish.
        m_pane->removeWidget(m_preview);
        m_preview->deleteLater();
    }
    m_preview = m_previewFactory(id, m_pane);
    m_pane->addWidget(m_preview);
    m_pane->setCurrentWidget(m_preview);
}

// Finds the chosen document by id and makes its row current again for the keyboard. Setting the
// current index emits no click, so the preview is not rebuilt. If the filters hide the document,
// no row is made current and the preview stays.
void DocumentsHistoryScreen::restoreCurrentRow()
{
    if (m_selectedId.isEmpty())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).document.id == m_selectedId) {
            m_list->setCurrentIndex(m_model->index(row));
            return;
        }
    }
}

// At a width of 1400 the column is fixed at 700; counted into the minimum, that would stop the
// window from shrinking back to the narrow layout.
QSize DocumentsHistoryScreen::minimumSizeHint() const
{
    // The column's own layout, not the list width it is held to beside the preview.
    return {m_column->minimumSizeHint().width(), QWidget::minimumSizeHint().height()};
}

// Sets m_wide, on which openRow depends. When wide, a screen of 1400 gives the list 700, while one
// of 800 would give 400 and is raised to 420.
void DocumentsHistoryScreen::updateLayout()
{
    m_wide = layoutSizeOf(this) == LayoutSize::Expanded;
    m_divider->setVisible(m_wide);
    m_pane->setVisible(m_wide);
    if (m_wide) {
        // Half of a wide screen: the rows widen with the window (a fixed 420 cut their
        // subtitles beside an empty pane at 1400).
        m_column->setFixedWidth(std::max(kListWidth, width() / 2));
    } else {
        // setFixedWidth set both limits, so both are lifted here; otherwise the list would keep
        // its wide-layout width on a narrow window.
        m_column->setMinimumWidth(0);
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Returning true ends the key press here, so the list does not handle it as well. Without a
// current row the key goes on as usual.
bool DocumentsHistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
            openRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentsHistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

// Runs on every return to the screen, but only the first one loads; m_started is set inside
// reload. The layout is measured first so that m_wide is right before rows can be chosen.
void DocumentsHistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateLayout();
    // Tab screens are all built with the home shell; the list is read when it is first seen.
    if (!m_started)
        reload();
}

void DocumentsHistoryScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Sets every text the builders left empty, and runs again on each language change.
void DocumentsHistoryScreen::retranslate()
{
    m_appBar->setTitle(l10n("history"));
    m_hint->setText(l10n("selectDocumentHint"));
    m_filteredEmpty->messageLabel()->setText(l10n("historyFilteredEmpty"));
    m_filteredEmpty->actionButton()->setText(l10n("resetFilters"));
    // The view has a single message label, so title and hint share it on separate lines.
    m_noDocuments->messageLabel()->setText(l10n("historyEmptyTitle") + QLatin1Char('\n') + l10n("historyEmptyHint"));
    m_noDocuments->actionButton()->setText(l10n("createDocument"));
}

} // namespace kelmor
