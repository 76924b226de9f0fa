/*
 * Builds the preview of one document and keeps it in step with the data, the language, the theme
 * and the account. The constructor makes the fixed frame and starts two independent reads;
 * showState stores the snapshot and has the content built from it, while setCanSync updates the
 * approval card alone. Rendering replaces the header and the controls but keeps the block cards,
 * and always ends in applyBusyFlags, since the running actions live in the screen's flags and not
 * in the buttons. A rebuild in the middle of an action therefore loses nothing.
 */
#include "features/pdf/presentation/draft_preview_screen.h"

#include "core/common/display_text.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/block_card_list.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/documents/presentation/widgets/overview_column.h"
#include "features/pdf/application/pdf_meta_text.h"
#include "features/pdf/presentation/send_for_approval_card.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/sync_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Between the type's name and the number beside it, about a blank of the title's font;
// the same between the two lines when the number stands under the name.
constexpr int kTitleWordGap = 5;

QLabel *smallLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    setTextStyle(label, TextStyle::BodySmall);
    return label;
}

// The caller still has to set the idle and the busy content. The object name matters beyond
// styling: renderActions finds the control that had the focus by it.
BusyButton *previewActionButton(const QString &name, ButtonKind kind, int height, QWidget *parent)
{
    auto *button = new BusyButton(parent);
    button->setObjectName(name);
    setButtonKind(button, kind);
    button->setMinimumHeight(height);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button shows no text, so the tooltip doubles as its accessible name for screen readers.
// StrongFocus lets it take the focus by click as well as by Tab.
QToolButton *pdfIconButton(const QString &name, const AppIcon &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(icon.icon(24, shownTheme(parent).scheme.onSurface));
    setButtonKind(button, ButtonKind::Icon);
    activateOnReturn(button);
    return button;
}

} // namespace

// The order counts at the end: both reads start last, when the pages and the column their results
// are shown in already exist. An embedded preview has no back arrow. A missing source counts as
// not coming from the history, so the screen then handles the system back itself.
DraftPreviewScreen::DraftPreviewScreen(QString documentId, std::optional<QString> source, bool embedded,
                                       const DraftPreviewProviders &providers, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_source(std::move(source)), m_embedded(embedded),
      m_providers(providers), m_navigator(navigator)
{
    setObjectName(QStringLiteral("DraftPreviewScreen"));
    setProperty("documentId", m_documentId);
    setSurfaceRole(this, SurfaceRole::Page);

    // Opened from a list, the system back is left to the router, which returns to the list
    // as it was left. Otherwise Esc goes the arrow's way: after review and save the preview
    // replaced the stack, so the router would have nothing to pop.
    m_appBar = new KelmorAppBar(navigator,
                                {.title = AppLocalizations::text(QStringLiteral("preview")),
                                 .fallbackRoute = documentOverviewRoute(m_documentId, false),
                                 .actions = {},
                                 .showBack = !m_embedded,
                                 .interceptSystemBack = m_source != QStringLiteral("history"),
                                 .onBack = [this] { goBack(); }},
                                this);

    // The loading page is what the user sees until showState or showLoadError switches to another
    // one.
    m_pages = new LoadStatePages(this);
    m_pages->loadingPage()->setObjectName(QStringLiteral("previewLoading"));

    m_content = makeOverviewColumn(m_pages, QStringLiteral("previewScroll"), QMargins(16, 8, 16, 24));
    m_pages->addContent(m_content.scroll);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    // The approval card follows sign-in, sign-out and company changes at once.
    SyncController &sync = m_providers.sync.syncControllerProvider.read();
    // Both signals lead to a new read instead of carrying an answer, so the card depends on what
    // the account and the company are when the read runs.
    connect(&sync, &SyncController::accountInvalidated, this, &DraftPreviewScreen::refreshCanSync);
    connect(&sync, &SyncController::activeCompanyInvalidated, this, &DraftPreviewScreen::refreshCanSync);
    refreshCanSync();
    reload();
}

// Goes to a fixed route in both cases and does not pop, so it works whatever the navigation stack
// holds.
void DraftPreviewScreen::goBack()
{
    if (m_source == QStringLiteral("history"))
        m_navigator.goInHomeShell(QStringLiteral("/documents/history"));
    else
        m_navigator.go(documentOverviewRoute(m_documentId, false));
}

QList<BlockListTile *> DraftPreviewScreen::blockCards() const
{
    return m_content.cards->cards();
}

EmptyState *DraftPreviewScreen::loadErrorView() const
{
    return m_pages->errorView();
}

// The state must be stored before renderContent, which reads it, and the page is switched only
// once the content stands, so no half-built page is shown. This also takes the screen from an
// earlier load error to the content when a later read succeeds.
void DraftPreviewScreen::showState(DocumentSnapshot state)
{
    m_state = std::move(state);
    ++m_loadCount;
    renderContent();
    m_pages->showContent(m_content.scroll);
}

// The page appears only when the very first reads fail. Once a state is held it is never cleared,
// so a later failure changes nothing; a second failure keeps the error page already there.
void DraftPreviewScreen::showLoadError(const QString &message)
{
    // After a failed reload the data already shown stays.
    if (m_state || m_pages->errorView())
        return;
    m_pages->showError({.message = message, .icon = DocumentIcons::errorOutline()});
    m_pages->errorView()->setObjectName(QStringLiteral("previewLoadError"));
}

// May be called before the document is loaded: the answer is then only stored, and the first
// rendering passes it to the card through applyBusyFlags.
void DraftPreviewScreen::setCanSync(bool canSync)
{
    m_canSync = canSync;
    if (m_approvalCard && m_state)
        m_approvalCard->show(m_state->record, m_canSync, m_sending);
}

void DraftPreviewScreen::showMessage(const QString &message)
{
    TransientMessageBar::showMessage(this, message);
}

void DraftPreviewScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The bar lies outside the content and is not rebuilt with it, so its title is renewed
    // separately, also while the document is still loading.
    if (event->type() == QEvent::LanguageChange && m_appBar)
        m_appBar->setTitle(AppLocalizations::text(QStringLiteral("preview")));
    // Texts and colours are computed when the content is built: build it again.
    if (m_state && (event->type() == QEvent::LanguageChange ||
                    (event->type() == QEvent::PaletteChange && shownTheme(this).isDark != m_shownDark)))
        renderContent();
}

// Needs a loaded state; renderContent checks that before calling. The card is returned without a
// place in the layout, which the caller gives it.
QWidget *DraftPreviewScreen::buildHeader(QWidget *parent) const
{
    const Translate translate = appTranslate();
    const DocumentRecord &d = m_state->record;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("previewHeader"));
    markCard(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);

    // The type's name and the number, the number on a line of its own when both do not
    // fit on one: each is shown whole, and the number tells the document apart, never cut.
    auto *title = new QWidget(card);
    title->setObjectName(QStringLiteral("previewTitle"));
    auto *titleLayout = new WrapLayout(title, kTitleWordGap);
    auto *typeName = new ElidedLabel(documentTitle(translate, d.documentType), title);
    typeName->setObjectName(QStringLiteral("previewTypeName"));
    // Its whole width while the line holds it: a layout gives an ignored width nothing.
    typeName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *number = new ElidedLabel(QString(), title);
    number->setObjectName(QStringLiteral("previewNumber"));
    // The number goes in as the part whose end is kept, with nothing before it, so a number too
    // long even for its own line still shows its last characters.
    number->setTextKeepingEnd(QString(), d.documentNumber);
    for (ElidedLabel *part : {typeName, number}) {
        setTextStyle(part, TextStyle::TitleMedium);
        titleLayout->addWidget(part);
    }
    layout->addWidget(title);

    // Present only for a document made from another one, and it names that source by type and
    // number.
    if (m_state->parentDocument) {
        const DocumentRecord &parentDocument = *m_state->parentDocument;
        layout->addWidget(smallLabel(translate(QStringLiteral("createdFrom")) + QStringLiteral(": ") +
                                         documentTitle(translate, parentDocument.documentType) + QLatin1Char(' ') +
                                         parentDocument.documentNumber,
                                     QStringLiteral("previewCreatedFrom"), card));
    }

    auto *chips = new QWidget(card);
    chips->setObjectName(QStringLiteral("previewChips"));
    auto *chipLayout = new WrapLayout(chips, 8);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->addWidget(new DocumentStatusChip(d.status, chips));
    // A status without text gets no chip, so the row then holds the document's own status and the
    // time alone.
    if (hasText(d.agreementStatus))
        chipLayout->addWidget(new AgreementStatusChip(d.agreementStatus, chips));
    // The time of the last change, as the overview shows it.
    chipLayout->addWidget(smallLabel(dateTimeText(d.updatedAt), QStringLiteral("previewUpdatedAt"), chips));
    layout->addWidget(chips);

    // The text is checked before the optional is read, so a missing or blank comment adds no line.
    if (hasText(d.agreementComment))
        layout->addWidget(smallLabel(translate(QStringLiteral("agreementComment")) + QStringLiteral(": ") +
                                         d.agreementComment->trimmed(),
                                     QStringLiteral("previewAgreementComment"), card));
    return card;
}

// Makes the buttons anew and points the members at them, so it must run on each rendering together
// with the replacement of the old controls. Needs a loaded state. The delete button is not made
// here: renderActions puts it last, below the approval card.
void DraftPreviewScreen::buildActions(QWidget *parent, QVBoxLayout *layout)
{
    const Translate translate = appTranslate();
    const ColorScheme &scheme = shownTheme(this).scheme;
    const DocumentRecord &d = m_state->record;
    const bool hasPdf = d.pdfPath && !d.pdfPath->isEmpty();

    m_generate = previewActionButton(QStringLiteral("generatePdfButton"), ButtonKind::Filled, 56, parent);
    // Only a PDF that is still up to date is offered for regeneration. No path, or a path with the
    // outdated mark, gives the "generatePdf" label; a path without the mark gives "regeneratePdf".
    m_generate->setIdleContent(translate(!hasPdf || d.isPdfOutdated ? QStringLiteral("generatePdf")
                                                                     : QStringLiteral("regeneratePdf")),
                               DocumentIcons::pictureAsPdf().icon(20, scheme.onPrimary));
    m_generate->setBusyText(translate(QStringLiteral("saving")));
    connect(m_generate, &QPushButton::clicked, this, &DraftPreviewScreen::generatePdf);
    layout->addWidget(m_generate);

    m_save = previewActionButton(QStringLiteral("previewSaveButton"), ButtonKind::Outlined, 52, parent);
    m_save->setIdleContent(translate(QStringLiteral("save")), DocumentIcons::save().icon(20, scheme.onSurface));
    m_save->setBusyText(translate(QStringLiteral("saving")));
    connect(m_save, &QPushButton::clicked, this, &DraftPreviewScreen::save);
    layout->addWidget(m_save);

    m_backToDocument = new ElidedButton(translate(QStringLiteral("backToDocument")), parent);
    m_backToDocument->setIcon(DocumentIcons::edit().icon(20, scheme.onSurface));
    m_backToDocument->setObjectName(QStringLiteral("backToDocumentButton"));
    m_backToDocument->setMinimumHeight(52);
    m_backToDocument->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_backToDocument->setCursor(Qt::PointingHandCursor);
    setButtonKind(m_backToDocument, ButtonKind::Outlined);
    connect(m_backToDocument, &QPushButton::clicked, this,
            [this] { m_navigator.go(documentOverviewRoute(m_documentId, false)); });
    layout->addWidget(m_backToDocument);

    // Cleared first because not every type has a derived one: without this the member would keep
    // pointing at the button of the previous rendering, which is about to be deleted, and
    // applyBusyFlags would use it.
    m_createBasedOn = nullptr;
    if (const std::optional<DocumentType> derived = derivedDocumentType(d.documentType)) {
        m_createBasedOn = previewActionButton(QStringLiteral("createBasedOnButton"), ButtonKind::Outlined, 52, parent);
        const QString label =
            translate(QStringLiteral("createBasedOn")) + QStringLiteral(": ") + documentTitle(translate, *derived);
        m_createBasedOn->setIdleContent(label, DocumentIcons::link().icon(20, scheme.onSurface));
        // Only the icon turns into progress; the label stays.
        m_createBasedOn->setBusyText(label);
        connect(m_createBasedOn, &QPushButton::clicked, this, &DraftPreviewScreen::createDerived);
        layout->addWidget(m_createBasedOn);
    }
}

// Called only when the record has a path that is not empty. The title tells whether the file still
// matches the document, and the two buttons act on the path in the state when clicked, so no path
// is captured here.
QWidget *DraftPreviewScreen::buildPdfCard(QWidget *parent)
{
    const Translate translate = appTranslate();
    const DocumentRecord &d = m_state->record;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("previewPdfCard"));
    markCard(card);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(16, 12, 8, 12);
    layout->setSpacing(12);

    auto *icon = new QLabel(card);
    // Drawn for the pixel ratio of this widget, so that the icon is not scaled up and blurred on a
    // dense display.
    icon->setPixmap(DocumentIcons::pictureAsPdf().pixmap(28, shownTheme(this).scheme.primary, false,
                                                          devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new ElidedLabel(
        translate(d.isPdfOutdated ? QStringLiteral("outdatedPdf") : QStringLiteral("actualPdf")), card);
    title->setObjectName(QStringLiteral("pdfCardTitle"));
    setTextStyle(title, TextStyle::TitleSmall);
    texts->addWidget(title);
    // A path has no blanks to wrap at: break it anywhere rather than widen the card.
    QString subtitle = d.pdfPath.value_or(QString());
    // The meta text stands on a line of its own under the path and is left out when empty, so that
    // no blank line remains.
    const QString meta = pdfMetaText(translate, d, m_state->pdfFiles);
    if (!meta.isEmpty())
        subtitle += QLatin1Char('\n') + meta;
    auto *details = new ClampedLabel(6, card);
    details->setObjectName(QStringLiteral("pdfCardDetails"));
    details->setText(subtitle);
    // The tooltip holds the path alone, without the meta text, for when the label cannot show all
    // of it.
    details->setToolTip(d.pdfPath.value_or(QString()));
    setTextStyle(details, TextStyle::BodySmall);
    texts->addWidget(details);
    layout->addLayout(texts, 1);

    auto *open = pdfIconButton(QStringLiteral("openPdfButton"), DocumentIcons::print(),
                               translate(QStringLiteral("printPdf")), card);
    auto *share = pdfIconButton(QStringLiteral("sharePdfButton"), DocumentIcons::share(),
                                translate(QStringLiteral("sharePdf")), card);
    connect(open, &QToolButton::clicked, this, &DraftPreviewScreen::openPdf);
    connect(share, &QToolButton::clicked, this, &DraftPreviewScreen::sharePdf);
    layout->addWidget(open, 0, Qt::AlignVCenter);
    layout->addWidget(share, 0, Qt::AlignVCenter);
    return card;
}

// Builds the whole content from the stored state, from top to bottom: header and progress, then
// the cards, then the controls. Runs after each load and again, without a new read, when the
// language or the theme changes.
void DraftPreviewScreen::renderContent()
{
    if (!m_state)
        return;
    // Remembered for changeEvent, which compares the next palette change with it.
    m_shownDark = shownTheme(this).isDark;
    const DocumentSnapshot &s = *m_state;
    const DocumentRecord &d = s.record;
    const Translate translate = appTranslate();
    QWidget *column = m_content.column;

    // The header and the bar take no focus: they are made anew; the cards stay.
    QWidget *header = buildHeader(column);
    // The one list feeds both the bar and the cards, so the total in the bar matches the cards
    // below: with 7 blocks, 3 of them completed, the bar gets 3 and 7.
    const QList<DocumentBlock> blocks = s.blocks();
    auto *progress = new DocumentProgressBar(s.completedBlockCount(), int(blocks.size()), column);
    m_content.replaceTop({header, progress});

    QList<BlockCardList::Block> cards;
    for (DocumentBlock block : blocks)
        cards.append({block, s.blockStatus(block), s.blockSummary(translate, block),
                      previewBlockRoute(m_documentId, block)});
    // The cards are handed over as data on each rendering, so the list can update the ones it has.
    // A click goes to the block's route, computed above.
    m_content.cards->showBlocks(d.documentType, cards, BlockCardList::Look::Preview,
                                [this](const QString &route) { m_navigator.go(route); });
    renderActions();
}

// Builds the new controls completely before the old ones are taken out. By then the members
// already point at the new buttons, so none of them is left pointing at a widget that is being
// deleted.
void DraftPreviewScreen::renderActions()
{
    const DocumentRecord &d = m_state->record;
    const Translate translate = appTranslate();
    QWidget *column = m_content.column;
    // The controls below the cards are made anew: the focus goes back to the control of
    // the same name.
    QWidget *focused = m_actions ? m_actions->focusWidget() : nullptr;
    // focusWidget also names a child that would get the focus if the window were active; hasFocus
    // makes sure it really has it. Without that test a rebuild could pull the focus to this
    // screen. The name is read now, before the old controls are hidden.
    const QString focusedName = focused && focused->hasFocus() ? focused->objectName() : QString();

    auto *actions = new QWidget(column);
    actions->setObjectName(QStringLiteral("previewActions"));
    auto *layout = new QVBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addSpacing(6);
    buildActions(actions, layout);

    // Cleared on each rendering, like the PDF card below, because the new state may need neither.
    m_outdatedWarning = nullptr;
    if (d.isPdfOutdated) {
        m_outdatedWarning = new QLabel(translate(QStringLiteral("pdfOutdatedWarning")), actions);
        m_outdatedWarning->setObjectName(QStringLiteral("pdfOutdatedWarning"));
        m_outdatedWarning->setWordWrap(true);
        setTextStyle(m_outdatedWarning, TextStyle::BodyMediumError);
        layout->addWidget(m_outdatedWarning);
    }
    m_pdfCard = nullptr;
    if (d.pdfPath && !d.pdfPath->isEmpty()) {
        m_pdfCard = buildPdfCard(actions);
        layout->addWidget(m_pdfCard);
    }

    // The card is made without content; it gets the record, the right to sync and the sending flag
    // from applyBusyFlags further down.
    m_approvalCard = new SendForApprovalCard([this] { sendForApproval(); }, actions);
    layout->addWidget(m_approvalCard);

    layout->addSpacing(24);
    m_delete = previewActionButton(QStringLiteral("deleteDraftButton"), ButtonKind::Danger, 56, actions);
    m_delete->setIdleContent(translate(QStringLiteral("deleteDraft")),
                             DocumentIcons::deleteOutline().icon(20, shownTheme(this).scheme.onError));
    m_delete->setBusyText(translate(QStringLiteral("deleteDraft")));
    connect(m_delete, &QPushButton::clicked, this, &DraftPreviewScreen::deleteDocument);
    layout->addWidget(m_delete);

    if (m_actions) {
        m_content.layout->removeWidget(m_actions);
        // deleteLater leaves the old controls alive until control returns to the event loop. Taken
        // out of the layout but still visible, they would be painted over the new ones until then.
        m_actions->hide();
        m_actions->deleteLater();
    }
    m_actions = actions;
    // The position is looked up after the old controls are removed and counted from the cards:
    // with the cards at index 2 the controls go in at 3, whatever stands above them.
    m_content.layout->insertWidget(m_content.layout->indexOf(m_content.cards) + 1, m_actions);
    // The new buttons start idle. If the language changes while a save runs, this puts the new
    // save button back to busy.
    applyBusyFlags();

    // The named control may be missing now, for example the share button when the new state has no
    // PDF; the focus is then left alone.
    if (!focusedName.isEmpty()) {
        if (QWidget *candidate = m_actions->findChild<QWidget *>(focusedName))
            candidate->setFocus();
    }
}

// The one place that carries the flags over to the controls; each method that changes a flag calls
// it afterwards. Before the first rendering there are no controls, and the derived-document button
// may be missing later too, hence the tests.
void DraftPreviewScreen::applyBusyFlags()
{
    if (m_generate)
        m_generate->setBusy(m_generating);
    if (m_save)
        m_save->setBusy(m_saving);
    if (m_createBasedOn)
        m_createBasedOn->setBusy(m_creatingDerived);
    if (m_delete)
        m_delete->setBusy(m_deleting);
    // The card is no plain busy button: it is shown anew from the record, the right to sync and
    // the sending flag together, so it also needs a loaded state.
    if (m_approvalCard && m_state)
        m_approvalCard->show(m_state->record, m_canSync, m_sending);
}

} // namespace kelmor
