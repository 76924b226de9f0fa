/*
 * Shows the document types as tiles, or only a progress ring when a type is given at construction,
 * and starts the creation of the chosen one. create() marks the screen busy and launches the
 * detached coroutine createDocument(), which reports back through creationSucceeded() or
 * creationFailed(). Success ends the busy state at once, failure when its dialog closes. The
 * coroutine holds the screen through a QPointer, because the screen may be destroyed while it
 * waits. The tile grid is laid out again when the list's viewport or the language changes.
 */
#include "features/documents/presentation/document_type_select_screen.h"

#include "core/database/app_database.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/nav_button.h"
#include "core/navigation/nav_tab.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scroll_column.h"
#include "features/documents/application/document_creation_service.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/error_details_dialog.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/icon_tile.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace kelmor {

namespace {

constexpr int kListMargin = 16;
constexpr int kTileGap = 12;
// The widest a tile grows: two side by side take the content width of other screens.
constexpr int kMaxTileWidth = (kContentMaxWidth - kTileGap) / 2;
// The limit handed to logWithin(), whose end the failure path awaits before it can show the
// dialog.
constexpr std::chrono::milliseconds kJournalLimit{5000};

// The 4 px stripe along a tile's left edge, following the card's rounded corners.
class AccentStripe : public QWidget {
public:
    explicit AccentStripe(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(4);
        // Lets a click on the stripe reach the tile beneath, which runs the action.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A rounded rectangle twice as wide, cut at the stripe: only the left corners show.
        path.addRoundedRect(QRectF(0, 0, width() * 4.0, height()), 13, 13);
        painter.setClipRect(rect());
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// Creates the document and reports to the screen if it still exists. `core` and `documents` are
// plain pointers used without a check, `core` even after a wait, so both must outlive the run
// although the screen need not.
QCoro::Task<> createDocument(QPointer<DocumentTypeSelectScreen> screen, CoreProviders *core,
                             DocumentProviders *documents, DocumentType type, bool fromDeepLink)
{
    std::optional<QString> documentId;
    QString error;
    try {
        auto creation = documents->documentCreationServiceProvider.read().create(type);
        documentId = co_await std::move(creation);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so only the text is kept here; the journal
        // and the diagnostics are awaited below. An empty documentId marks the failure from then
        // on.
        error = errorText(std::current_exception());
    }
    if (documentId) {
        if (screen)
            screen->creationSucceeded(*documentId, fromDeepLink);
        co_return;
    }

    ErrorLogRequest request;
    request.action = QStringLiteral("create_") + documentTypeStorage(type);
    request.category = QStringLiteral("document");
    request.error = error;
    request.screen = QStringLiteral("document_type_select");
    auto journal = core->errorLogServiceProvider.read().logWithin(request, kJournalLimit);
    co_await std::move(journal);

    QString diagnostics;
    // Caught on its own, so that a failing self-check neither hides the creation error nor skips
    // creationFailed(), without which the screen would stay busy. Its error text takes the
    // report's place.
    try {
        auto report = core->appDatabaseProvider.read().diagnosticsReport();
        diagnostics = co_await std::move(report);
    } catch (...) {
        diagnostics = QStringLiteral("diagnostics_failed: ") + errorText(std::current_exception());
    }
    if (screen)
        screen->creationFailed(error + QStringLiteral("\n\n") + diagnostics, fromDeepLink);
}

} // namespace

// ---------------------------------------------------------------------------------------

DocumentTypeTile::DocumentTypeTile(DocumentType type, std::function<void()> onTap, QWidget *parent)
    : TappableFrame(std::move(onTap), parent), m_type(type)
{
    setObjectName(QStringLiteral("DocumentTypeTile_") + documentTypeStorage(type));
    markCard(this);

    m_bar = new AccentStripe(this);
    m_tile = new IconTile(48, 12, 26, this);
    m_tile->setObjectName(QStringLiteral("typeIcon"));
    m_tile->setIcon(documentTypeIcon(type));
    m_title = new ClampedLabel(2, this);
    m_title->setObjectName(QStringLiteral("typeTitle"));
    setTextStyle(m_title, TextStyle::TitleMedium);
    // As wide as its text while there is room, so that the group stays one piece.
    QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the layout ask for the height at a given width, so a title wrapped onto a second line
    // gets the room it needs.
    titlePolicy.setHeightForWidth(true);
    m_title->setSizePolicy(titlePolicy);

    // The icon and the title centred together in what the stripe leaves: the right margin
    // is the left one and the stripe, so the group stands in the middle of the whole tile.
    auto *content = new QHBoxLayout;
    // In pixels: stripe 4 and margin 12 on the left, margin 16 on the right.
    content->setContentsMargins(12, 12, 16, 12);
    content->setSpacing(12);
    content->addStretch(1);
    content->addWidget(m_tile, 0, Qt::AlignVCenter);
    content->addWidget(m_title, 0, Qt::AlignVCenter);
    content->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(content, 1);
    refresh();
}

void DocumentTypeTile::refresh()
{
    // A change event can arrive while the constructor still runs. m_title is the last of the three
    // children to be made, so once it is set, m_bar and m_tile exist too.
    if (!m_title)
        return;
    const AppAccent accent = documentTypeAccent(this, m_type);
    // m_bar is declared as a plain QWidget because AccentStripe is local to this source file. The
    // cast holds as long as the constructor puts nothing else there.
    static_cast<AccentStripe *>(m_bar)->setColor(accent.main);
    m_tile->setColors(accent.soft, accent.main);
    m_title->setText(documentTitle(appTranslate(), m_type));
    setAccessibleName(m_title->text());
}

void DocumentTypeTile::changeEvent(QEvent *event)
{
    TappableFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}

// ---------------------------------------------------------------------------------------

DocumentTypeSelectScreen::DocumentTypeSelectScreen(std::optional<DocumentType> initialType, CoreProviders &core,
                                                   DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("DocumentTypeSelectScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {QString(), QStringLiteral("/dashboard"), {}, true, true}, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    // With a given type neither tiles, scroll area nor destinations are built, so m_scroll stays
    // null and both lists stay empty; the methods below have to cope with that.
    if (initialType) {
        auto *progress = new ProgressRing(40, 4, this);
        progress->setObjectName(QStringLiteral("creationProgress"));
        layout->addStretch();
        layout->addWidget(progress, 0, Qt::AlignCenter);
        layout->addStretch();
        // The timer has the screen as its context, so a screen destroyed before the event loop
        // runs creates nothing.
        const DocumentType type = *initialType;
        // Created as soon as the screen is set up, not on a user's action.
        QTimer::singleShot(0, this, [this, type] { create(type, true); });
    } else {
        layout->addWidget(buildTileList(), 1);
        layout->addWidget(buildDestinations());
    }
    retranslate();
}

QWidget *DocumentTypeSelectScreen::buildTileList()
{
    m_tileList = new QWidget;
    auto *layout = new QVBoxLayout(m_tileList);
    layout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    layout->setSpacing(0);
    m_tileGrid = new QGridLayout;
    m_tileGrid->setSpacing(kTileGap);
    layout->addLayout(m_tileGrid);
    layout->addStretch();
    for (DocumentType type : allDocumentTypes()) {
        auto *tile = new DocumentTypeTile(
            type, [this, type] { create(type); }, m_tileList);
        tile->setMinimumHeight(kMinTileHeight);
        m_tiles.append(tile);
    }
    m_scroll = centredScrollColumn(m_tileList, kMaxTileWidth + 2 * kListMargin, this);
    m_scroll->setObjectName(QStringLiteral("documentTypeList"));
    // The viewport is watched rather than the screen: its width is what the tiles really get, and
    // it also shrinks when a scroll bar takes room.
    m_scroll->viewport()->installEventFilter(this);
    // The tiles are in no grid cell yet. m_tileColumns starts at 0, so this first call finds a
    // different count and places them.
    updateTileColumns();
    return m_scroll;
}

QWidget *DocumentTypeSelectScreen::buildDestinations()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("typeSelectDestinations"));
    setSurfaceRole(bar, SurfaceRole::BottomBar);
    auto *layout = new QHBoxLayout(bar);
    // All the width goes to the five labels, as in the home shell's bar.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(bar);
    group->setExclusive(true);
    for (NavTab tab : allNavTabs()) {
        auto *button = new NavButton(bar);
        button->setObjectName(QStringLiteral("navTab_") + navTabName(tab));
        button->setCheckable(true);
        button->setChecked(tab == NavTab::Home);
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Ignoring the width hint keeps a long label from taking more of the bar than a short one.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        layout->addWidget(button);
        // Uses clicked, not toggled: Home is already checked, and a click on it changes no state
        // but must still navigate.
        connect(button, &QToolButton::clicked, this,
                [this, tab] { m_navigator.go(QStringLiteral("/dashboard?tab=") + navTabName(tab)); });
        m_destinations.append(button);
    }
    return bar;
}

void DocumentTypeSelectScreen::create(DocumentType type, bool fromDeepLink)
{
    if (m_busy)
        return;
    // Has to come before the start: if the coroutine finished within the call, a later
    // setBusy(true) would undo its setBusy(false) and leave the tiles disabled.
    setBusy(true);
    runDetached(createDocument(this, &m_core, &m_documents, type, fromDeepLink));
}

void DocumentTypeSelectScreen::creationSucceeded(const QString &documentId, bool fromDeepLink)
{
    const QString route = documentOverviewRoute(documentId, false);
    if (fromDeepLink)
        m_navigator.go(route);
    else
        m_navigator.push(route);
    // After a push the screen remains beneath the overview, so its tiles must work again when the
    // user returns.
    setBusy(false);
}

// open() returns at once, so the rest happens in the finished handler. The screen stays busy until
// then, which keeps a second creation from starting behind the dialog.
void DocumentTypeSelectScreen::creationFailed(const QString &details, bool fromDeepLink)
{
    m_dialog = new ErrorDetailsDialog(details, this);
    m_dialog->setWindowModality(Qt::WindowModal);
    QPointer<DocumentTypeSelectScreen> self(this);
    connect(m_dialog, &QDialog::finished, this, [self, fromDeepLink] {
        if (!self)
            return;
        // The handler runs inside the dialog's own signal, so deleting the dialog directly would
        // destroy the sender while it is still emitting.
        self->m_dialog->deleteLater();
        self->m_dialog = nullptr;
        self->setBusy(false);
        if (fromDeepLink)
            self->m_navigator.go(QStringLiteral("/dashboard"));
    });
    m_dialog->open();
}

void DocumentTypeSelectScreen::setBusy(bool busy)
{
    // Compared before the assignment, so that a repeated call with the same value emits nothing.
    const bool changed = m_busy != busy;
    m_busy = busy;
    for (DocumentTypeTile *tile : std::as_const(m_tiles))
        tile->setEnabled(!busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

// Only observes the resize; the event still goes on to the viewport.
bool DocumentTypeSelectScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateTileColumns();
    return QWidget::eventFilter(watched, event);
}

void DocumentTypeSelectScreen::updateTileColumns()
{
    if (m_tiles.isEmpty())
        return;
    // A tile's size hint is its group with the title on one line.
    int need = 0;
    for (DocumentTypeTile *tile : std::as_const(m_tiles))
        need = std::max(need, tile->sizeHint().width());
    // Example: with need 200 two columns take 2 * 200 + 12 = 412. A viewport of 444 leaves 444 -
    // 32 = 412 and gets two columns, one of 443 gets a single column.
    const int width = m_scroll->viewport()->width() - 2 * kListMargin;
    const int columns = 2 * need + kTileGap <= width ? 2 : 1;
    // Caps the list at the widest tiles plus gaps and margins, so a single column does not stretch
    // to the width of two.
    m_tileList->setMaximumWidth(columns * kMaxTileWidth + (columns - 1) * kTileGap + 2 * kListMargin);
    // Resizes come in quick succession; the grid is rebuilt only when the count changes.
    if (columns == m_tileColumns)
        return;
    m_tileColumns = columns;
    for (DocumentTypeTile *tile : std::as_const(m_tiles))
        m_tileGrid->removeWidget(tile);
    // Fills row by row: the tile at index 3 goes to row 1, column 1 with two columns, and to row
    // 3, column 0 with one.
    for (int i = 0; i < int(m_tiles.size()); ++i)
        m_tileGrid->addWidget(m_tiles.at(i), i / columns, i % columns);
    // Two columns share the width evenly; a column left empty takes none.
    m_tileGrid->setColumnStretch(0, 1);
    m_tileGrid->setColumnStretch(1, columns == 2 ? 1 : 0);
}

void DocumentTypeSelectScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change counts too, because the destination icons are drawn in colours taken from
    // the palette.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    // Another language's titles may need other widths; the tiles take their new titles
    // after the screen.
    if (event->type() == QEvent::LanguageChange && m_scroll)
        QTimer::singleShot(0, this, &DocumentTypeSelectScreen::updateTileColumns);
}

void DocumentTypeSelectScreen::retranslate()
{
    // Change events may come before the constructor has made the app bar.
    if (!m_appBar)
        return;
    m_appBar->setTitle(AppLocalizations::text(QStringLiteral("documentType")));
    const QList<NavDestination> destinations = navDestinations();
    const QColor off = palette().color(QPalette::PlaceholderText);
    const QColor on = palette().color(QPalette::Highlight);
    // Buttons and destinations are paired by position, so navDestinations() has to keep the order
    // of allNavTabs(), from which the buttons were made.
    for (qsizetype i = 0; i < m_destinations.size() && i < destinations.size(); ++i) {
        m_destinations.at(i)->setLabel(destinations.at(i).label);
        m_destinations.at(i)->setIcon(destinations.at(i).icon.toggleIcon(24, off, on));
    }
}

} // namespace kelmor
