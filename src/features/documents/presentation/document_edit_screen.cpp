/*
 * Loads one document's snapshot and, by its type, shows either the editor made by the work-order
 * factory or a column of block cards between a top bar and a review button. The snapshot is stored
 * before anything is drawn from it, and rendering can run again later from the stored copy. Back
 * and review each start a detached coroutine that works with the repository and then navigates or
 * reports a failure to the screen. Both share the review button's busy state as their lock, while
 * the indicator in the top bar shows how the attempt stands.
 */
#include "features/documents/presentation/document_edit_screen.h"

#include "core/common/display_text.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/navigation/go_back_or_fallback.h"
#include "core/navigation/system_back.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/widgets/block_card_list.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_edit_header.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/documents/presentation/widgets/overview_column.h"

#include <QEvent>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

const QString kDocumentEditScreen = QStringLiteral("document_edit");
// Painting, the text's offset and the size hint all use this value, so icon and text keep their
// places when it changes.
constexpr int kIndicatorIconSize = 18;

// The screen can be destroyed while the read is awaited, so the coroutine holds it by QPointer and
// tests it after resuming. The other objects come as plain pointers and must outlive the task; the
// id is copied into the coroutine's frame.
QCoro::Task<> leaveOverview(QPointer<DocumentEditScreen> screen, DocumentRepository *documents, Navigator *navigator,
                            ErrorReporting *reporting, QString documentId)
{
    std::optional<QString> error;
    try {
        // Only a check that the store answers; the document itself is not needed.
        auto read = documents->byId(documentId);
        co_await std::move(read);
    } catch (...) {
        // std::current_exception() yields the exception only inside the handler, so the text is
        // taken here and the reporting below works from it.
        error = errorText(std::current_exception());
    }
    if (error) {
        // Logged before the screen is tested, so a failure is recorded even when the screen has
        // gone. Running it detached lets the screen leave its busy state without waiting for the
        // log.
        runDetached(reporting->logError(*error, std::nullopt, QStringLiteral("save_and_leave"), kDocumentEditScreen));
        if (screen)
            screen->leaveFailed();
        co_return;
    }
    if (screen)
        goBackOrFallback(*navigator, QStringLiteral("/dashboard"));
}

// Works like leaveOverview, but hands the repository the update time the document had when it was
// opened. That time is passed by value, so it stays valid if the screen and its snapshot are
// destroyed during the wait.
QCoro::Task<> reviewDocument(QPointer<DocumentEditScreen> screen, DocumentRepository *documents, Navigator *navigator,
                             ErrorReporting *reporting, QString documentId, QDateTime updatedAtWhenOpened)
{
    std::optional<QString> error;
    try {
        auto stamp = touchIfChangedSince(documents, documentId, updatedAtWhenOpened);
        co_await std::move(stamp);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        // Reporting returns a text key, which is translated only if a screen is left to show the
        // message.
        const QString key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("review_and_save"),
                                                       QStringLiteral("saveError"), kDocumentEditScreen);
        if (screen)
            screen->reviewFailed(AppLocalizations::text(key));
        co_return;
    }
    // Without the screen there is no navigation: a user who has already gone elsewhere must not be
    // pulled to the overview.
    if (screen)
        navigator->go(documentOverviewRoute(documentId, true));
}

} // namespace

// ---------------------------------------------------------------------------------------

AutosaveIndicator::AutosaveIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AutosaveIndicator"));
    // A fixed policy holds the widget at its size hint, so every change of text must call
    // updateGeometry() or the layout keeps the old width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void AutosaveIndicator::setState(State state)
{
    m_state = state;
    setAccessibleName(text());
    updateGeometry();
    update();
}

// Saved leaves the switch and takes the replaceable key below, while the other two states have
// fixed keys. A state added without its own case would also show the saved text.
QString AutosaveIndicator::text() const
{
    switch (m_state) {
    case State::Saved:
        break;
    case State::Saving:
        return AppLocalizations::text(QStringLiteral("saving"));
    case State::Error:
        return AppLocalizations::text(QStringLiteral("saveError"));
    }
    return AppLocalizations::text(m_savedKey);
}

// Takes a key and not a finished text, so text() looks it up in the current language each time.
// The new wording shows only in the Saved state.
void AutosaveIndicator::setSavedTextKey(const QString &key)
{
    m_savedKey = key;
    setAccessibleName(text());
    updateGeometry();
    update();
}

QSize AutosaveIndicator::sizeHint() const
{
    // The text's whole width: the integer metrics may round it down, and "Saved" would lose
    // its last letter.
    return {kIndicatorIconSize + 6 + wholeTextWidth(font(), text()),
            std::max(kIndicatorIconSize, fontMetrics().height())};
}

// The text starts after the 18-pixel icon and a gap of 6: a widget 80 wide gives x = 24 and a
// width of 56. The gap must match the one in sizeHint().
QRect AutosaveIndicator::textRect() const
{
    return {kIndicatorIconSize + 6, 0, width() - kIndicatorIconSize - 6, height()};
}

// Only the painted text is shortened; the accessible name keeps the whole of text().
QString AutosaveIndicator::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

// Saving is painted with the same icon and colour as Saved, and only the text tells them apart.
// The icon is centred vertically: in a height of 24 it starts at (24 - 18) / 2 = 3.
void AutosaveIndicator::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    const bool error = m_state == State::Error;
    const QColor color = error ? scheme.error : scheme.primary;
    const AppIcon icon = error ? DocumentIcons::errorOutline() : DocumentIcons::checkCircle();
    QPainter painter(this);
    painter.drawPixmap(0, (height() - kIndicatorIconSize) / 2,
                       icon.pixmap(kIndicatorIconSize, color, false, devicePixelRatioF()));
    painter.setPen(color);
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// No text is cached, so a new language or font needs only a fresh accessible name and size hint.
void AutosaveIndicator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        setAccessibleName(text());
        updateGeometry();
    }
}

// ---------------------------------------------------------------------------------------

DocumentEditTopBar::DocumentEditTopBar(Navigator &navigator, QWidget *parent)
    : KelmorAppBar(navigator,
                   {.title = AppLocalizations::text(QStringLiteral("documentBlocks")),
                    .fallbackRoute = QStringLiteral("/dashboard"),
                    .actions = {new AutosaveIndicator},
                    .onBack = [this] { Q_EMIT backRequested(); }},
                   parent)
{
    setObjectName(QStringLiteral("DocumentEditTopBar"));
    // The indicator is created within the argument to the base constructor, before this class's
    // members exist, so it is looked up among the children afterwards.
    m_indicator = findChild<AutosaveIndicator *>();
}

void DocumentEditTopBar::changeEvent(QEvent *event)
{
    KelmorAppBar::changeEvent(event);
    // The bar received its title as finished text, so it has to be set again in the new language.
    if (event->type() == QEvent::LanguageChange)
        setTitle(AppLocalizations::text(QStringLiteral("documentBlocks")));
}

// ---------------------------------------------------------------------------------------

DocumentEditScreen::DocumentEditScreen(QString documentId, CoreProviders &core, DocumentProviders &documents,
                                       Navigator &navigator, WorkOrderEditorFactory workOrderEditor, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_core(core), m_documents(documents),
      m_navigator(navigator), m_workOrderEditorFactory(std::move(workOrderEditor))
{
    setObjectName(QStringLiteral("DocumentEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_pages = new LoadStatePages(this);
    m_pages->loadingPage()->setObjectName(QStringLiteral("documentEditLoading"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // A work order's editor needs its executor's and customer's slots.
    auto read = m_documents.documentSnapshotReaderProvider.read().read(m_documentId,
                                                                        SignatureSlots::CompleteForWorkOrders);
    m_read.start<DocumentScreenLoad<DocumentSnapshot>>(
        this, loadForDocumentScreen(std::move(read), &m_core.errorReportingProvider.read(), kDocumentEditScreen),
        [this](DocumentScreenLoad<DocumentSnapshot> load) {
            // A load carries either a snapshot or the key of an error text, which is translated
            // when the answer arrives.
            if (load.value)
                showOverview(std::move(*load.value));
            else
                showLoadError(AppLocalizations::text(load.errorKey));
        });
}

QList<BlockListTile *> DocumentEditScreen::blockCards() const
{
    // There are no cards before the standard editor is built, nor for a work order, so callers
    // must expect an empty list.
    return m_content.cards ? m_content.cards->cards() : QList<BlockListTile *>();
}

EmptyState *DocumentEditScreen::loadErrorView() const
{
    return m_pages->errorView();
}

void DocumentEditScreen::showOverview(DocumentSnapshot overview)
{
    if (isWorkOrderFamily(overview.record.documentType)) {
        // The factory reads the snapshot before the next line moves it into the member; in the
        // other order it would get a moved-from object.
        m_workOrderEditor = m_workOrderEditorFactory ? m_workOrderEditorFactory(overview) : nullptr;
        m_overview = std::move(overview);
        if (m_workOrderEditor) {
            m_pages->addContent(m_workOrderEditor);
            m_pages->showContent(m_workOrderEditor);
        }
        // Work orders stop here, so the top bar, cards and review button below are not created for
        // them.
        return;
    }
    // Stored first, because renderContent() returns at once without a snapshot.
    m_overview = std::move(overview);
    buildStandardEditor();
}

void DocumentEditScreen::showLoadError(const QString &message)
{
    m_pages->showError({.message = message,
                        .actionKey = QStringLiteral("navHome"),
                        .onAction = [this] { m_navigator.go(QStringLiteral("/dashboard")); },
                        .icon = DocumentIcons::errorOutline()},
                       true);
    m_pages->errorView()->setObjectName(QStringLiteral("documentEditLoadError"));
}

void DocumentEditScreen::buildStandardEditor()
{
    m_editor = new QWidget(m_pages);
    m_editor->setObjectName(QStringLiteral("documentEditOverview"));
    m_topBar = new DocumentEditTopBar(m_navigator, m_editor);
    // The back arrow goes through saveAndLeave(), so leaving waits for the repository's answer.
    connect(m_topBar, &DocumentEditTopBar::backRequested, this, &DocumentEditScreen::saveAndLeave);

    m_content = makeOverviewColumn(m_editor, QStringLiteral("documentEditScroll"), QMargins(16, 8, 16, 24));

    auto *bottom = new QWidget(m_editor);
    bottom->setObjectName(QStringLiteral("documentEditBottom"));
    m_reviewButton = new DocumentReviewSaveButton([this] { reviewAndSave(); }, bottom);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 16);
    bottomLayout->addStretch(1);
    // Stretches of 1, 100 and 1 give the button nearly the full width, about 500 of 510 pixels.
    // Once it reaches its maximum width, the rest is split between the two sides and the button
    // stays centred.
    bottomLayout->addWidget(m_reviewButton, 100);
    bottomLayout->addStretch(1);
    m_reviewButton->setMaximumWidth(kContentMaxWidth);

    auto *layout = new QVBoxLayout(m_editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(m_content.scroll, 1);
    layout->addWidget(bottom);

    m_pages->addContent(m_editor);
    m_pages->showContent(m_editor);
    // The cards exist only after this call, so the focus can be given only below it. The list may
    // be empty, and first() must not be called then.
    renderContent();
    if (!blockCards().isEmpty())
        blockCards().first()->setFocus();
}

void DocumentEditScreen::renderContent()
{
    // Language changes can arrive while the document is still loading, or when a work order is
    // shown; there is nothing to render then.
    if (!m_overview || !m_content.cards)
        return;
    // Remembered so that changeEvent() can tell a switch between light and dark from other palette
    // changes.
    m_shownDark = shownTheme(this).isDark;
    const DocumentSnapshot &o = *m_overview;
    const DocumentRecord &record = o.record;
    const Translate translate = appTranslate();

    // The header and the bar take no focus: they are made anew; the cards stay.
    auto *updated = new QLabel(dateTimeText(record.updatedAt));
    updated->setObjectName(QStringLiteral("documentUpdatedAt"));
    setTextStyle(updated, TextStyle::BodySmall);
    auto *header =
        new DocumentEditHeader(record, {new DocumentStatusChip(record.status), updated}, m_content.column);
    const QList<DocumentBlock> blocks = o.blocks();
    auto *progress = new DocumentProgressBar(o.completedBlockCount(), int(blocks.size()), m_content.column);
    m_content.replaceTop({header, progress});

    QList<BlockCardList::Block> cards;
    for (DocumentBlock block : blocks)
        cards.append({block, o.blockStatus(block), o.blockSummary(translate, block),
                      documentBlockRoute(m_documentId, block)});
    m_content.cards->showBlocks(record.documentType, cards, BlockCardList::Look::Overview,
                                [this](const QString &route) { m_navigator.go(route); });

    // Tab goes from the back arrow through the cards to the review button.
    QWidget *previous = m_topBar->backButton();
    // Links each control to the next: with cards A and B the order is back arrow, A, B, review
    // button. Without cards the arrow leads straight to the button.
    for (BlockListTile *card : m_content.cards->cards()) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, m_reviewButton);
}

// A language change always asks for a new rendering. A palette change does so only when light and
// dark have switched, which spares rebuilding for changes that leave the theme as it was.
void DocumentEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and status colours are computed when the cards are built: build them again.
    if (event->type() == QEvent::LanguageChange ||
        (event->type() == QEvent::PaletteChange && m_content.scroll && shownTheme(this).isDark != m_shownDark))
        renderContent();
}

// focusWidget() also remembers a child that had the focus before the screen was hidden, so showing
// it again does not move the user back to the first card.
void DocumentEditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus given while the window was still hidden does not always survive until it is
    // shown; the first card takes it again when nothing on the screen holds it.
    if (!focusWidget() && !blockCards().isEmpty() && m_pages->currentWidget() == m_editor)
        blockCards().first()->setFocus();
}

void DocumentEditScreen::setSaving(bool saving)
{
    // The indicator first: the button's busyChanged then finds both set.
    m_topBar->indicator()->setState(saving ? AutosaveIndicator::State::Saving : AutosaveIndicator::State::Saved);
    // The busy state is also the lock that saveAndLeave() and reviewAndSave() test. leaveFailed()
    // and reviewFailed() release it; the successful paths navigate instead.
    m_reviewButton->setBusy(saving);
}

void DocumentEditScreen::saveAndLeave()
{
    // A running review blocks leaving too, since both actions use the same button state.
    if (m_reviewButton->isBusy())
        return;
    // Must come before the task is started: a QCoro task runs at once up to its first suspension,
    // so an immediate failure would otherwise have its error state overwritten by Saving.
    setSaving(true);
    runDetached(leaveOverview(this, &m_documents.documentRepositoryProvider.read(), &m_navigator,
                              &m_core.errorReportingProvider.read(), m_documentId));
}

void DocumentEditScreen::reviewAndSave()
{
    if (!m_overview || m_reviewButton->isBusy())
        return;
    setSaving(true);
    // The time comes from the snapshot taken at load. A failed attempt does not replace that
    // snapshot, so a retry passes the same time again.
    runDetached(reviewDocument(this, &m_documents.documentRepositoryProvider.read(), &m_navigator,
                               &m_core.errorReportingProvider.read(), m_documentId, m_overview->record.updatedAt));
}

void DocumentEditScreen::leaveFailed()
{
    // setSaving(false) would show Saved, so the button is released and the error state set
    // separately. The indicator alone tells of this failure; no message appears.
    m_reviewButton->setBusy(false);
    m_topBar->indicator()->setState(AutosaveIndicator::State::Error);
}

void DocumentEditScreen::reviewFailed(const QString &message)
{
    // Released before the message appears, so the user can try again while it is showing.
    m_reviewButton->setBusy(false);
    m_topBar->indicator()->setState(AutosaveIndicator::State::Error);
    TransientMessageBar::showMessage(this, message);
}

} // namespace kelmor
