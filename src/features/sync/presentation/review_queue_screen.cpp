/*
 * Lists the documents waiting for review as cards and sends the user's approval or return of each.
 * reload() starts a read whose result reaches showLoad(), which picks the page to show and
 * rebuilds the cards. A card's button calls decide(), which asks for a comment and then runs
 * sendReviewDecision(); a success there reloads the queue. m_cards and m_documents run in
 * parallel, so a row number is valid for both, and both are replaced together on each load.
 */
#include "features/sync/presentation/review_queue_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/load_state_pages.h"
#include "core/widgets/text_prompt_dialog.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/presentation/sync_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

QString reviewText(const char *key) { return AppLocalizations::text(QString::fromLatin1(key)); }

// Failures are returned inside the Load instead of being thrown: documents then stays unset, which
// keeps a failed read apart from an empty queue.
QCoro::Task<ReviewQueueScreen::Load> loadReviewQueue(SyncService *sync)
{
    ReviewQueueScreen::Load load;
    try {
        auto building = sync->api();
        const SyncApiClient client = co_await std::move(building);
        auto listing = client.pendingReview();
        load.documents = co_await std::move(listing);
    } catch (const SyncApiException &error) {
        // Status 403 gets its own page, without a retry action. The error text is filled in as
        // well, but showLoad() tests this flag first.
        load.noPermission = error.statusCode() == 403;
        load.error = errorText(error);
    } catch (...) {
        load.error = errorText(std::current_exception());
    }
    co_return load;
}

QCoro::Task<> sendReviewDecision(QPointer<ReviewQueueScreen> screen, SyncService *sync, QString documentId,
                                 bool approve, QString comment)
{
    std::optional<QString> failure;
    try {
        auto building = sync->api();
        const SyncApiClient client = co_await std::move(building);
        auto deciding =
            client.decideReview(documentId, approve, comment.isEmpty() ? std::nullopt : std::optional(comment));
        co_await std::move(deciding);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // The decision has been sent either way; with the screen gone, only its message and the reload
    // are left out.
    if (!screen)
        co_return;
    if (failure) {
        TransientMessageBar::showMessage(screen, *failure);
    } else {
        TransientMessageBar::showMessage(screen, reviewText(approve ? "reviewApproved" : "reviewReturned"));
        // Fetches the queue again instead of removing the card here, so the list shows what the
        // server now holds. After a failure the cards stay as they are and the user can try again.
        screen->reload();
    }
    screen->setBusy(false);
}

// The part of an ISO time before its "T": the date.
QString reviewDatePart(const QString &isoTime)
{
    // "2024-05-01T10:20:30Z" gives "2024-05-01"; a text without a "T" is returned whole.
    const qsizetype t = isoTime.indexOf(QLatin1Char('T'));
    return t < 0 ? isoTime : isoTime.left(t);
}

} // namespace

ReviewQueueScreen::ReviewQueueScreen(SyncService &sync, Navigator &navigator, DocumentTitle documentTitle,
                                     QWidget *parent)
    : QWidget(parent), m_sync(sync), m_documentTitle(std::move(documentTitle))
{
    setObjectName(QStringLiteral("ReviewQueueScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_refresh = makeIconToolButton(SyncIcons::refresh(), reviewText("retry"), QStringLiteral("reviewRefresh"), this);
    m_refresh->hide();
    connect(m_refresh, &QToolButton::clicked, this, &ReviewQueueScreen::reload);
    KelmorAppBar::Options bar;
    bar.title = reviewText("reviewQueue");
    bar.fallbackRoute = QStringLiteral("/dashboard");
    bar.actions = {m_refresh};
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(QStringLiteral("reviewBusyBar"));
    // An equal minimum and maximum make Qt draw a moving bar without a percentage, as the length
    // of the request is unknown.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->hide();
    outer->addWidget(m_busyBar);
    m_pages = new LoadStatePages(this);
    m_list = new QScrollArea(m_pages);
    m_list->setObjectName(QStringLiteral("reviewList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_queueEmpty = new EmptyState({SyncIcons::doneCircle(), reviewText("reviewQueueEmpty"), std::nullopt, {}}, m_pages);
    m_noPermission = new EmptyState({SyncIcons::lock(), reviewText("reviewNoPermission"), std::nullopt, {}}, m_pages);
    for (QWidget *page : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_queueEmpty),
                          static_cast<QWidget *>(m_noPermission)})
        m_pages->addContent(page);
    outer->addWidget(m_pages, 1);
    // An older load's answer is dropped; the signal still says it ended.
    m_read.setDroppedHandler([this] { Q_EMIT loadFinished(false); });

    // The desktop form of pulling the list down: F5, while the list shows.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Works while the focus is in this screen or in one of its children, and leaves F5 alone
    // elsewhere in the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_body == Body::List)
            reload();
    });

    reload();
}

void ReviewQueueScreen::reload()
{
    // The page on display isn't changed here: a list already shown stays until showLoad() gets the
    // answer.
    m_read.start<Load>(this, loadReviewQueue(&m_sync), [this](Load load) { showLoad(load); });
}

EmptyState *ReviewQueueScreen::emptyState() const
{
    switch (m_body) {
    case Body::Empty:
        return m_queueEmpty;
    case Body::NoPermission:
        return m_noPermission;
    case Body::Failed:
        return m_pages->errorView();
    // These two bodies have no placeholder view, so the result is null for them.
    case Body::Loading:
    case Body::List:
        break;
    }
    return nullptr;
}

void ReviewQueueScreen::showLoad(const Load &load)
{
    // Cleared first, because the cards hold pointers to buttons that are deleted when the scroll
    // area gets its new content.
    m_cards.clear();
    // Any failure leaves an empty list here, so decide() refuses every row until a later read
    // succeeds.
    m_documents = load.documents.value_or(QList<PendingReviewDocument>());
    // The order of the tests matters: a set but empty list means a finished queue, and only an
    // unset one is examined for missing permission, with everything else shown as an error that
    // offers a retry.
    if (load.documents && !load.documents->isEmpty()) {
        m_body = Body::List;
        auto *column = new QWidget(m_list);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 12, 16, 16);
        layout->setSpacing(8);
        for (const PendingReviewDocument &document : m_documents)
            layout->addWidget(buildCard(document, column));
        layout->addStretch();
        m_list->setWidget(column); // deletes the previous cards
        m_pages->showContent(m_list);
    } else if (load.documents) {
        m_body = Body::Empty;
        m_pages->showContent(m_queueEmpty);
    } else if (load.noPermission) {
        m_body = Body::NoPermission;
        m_pages->showContent(m_noPermission);
    } else {
        m_body = Body::Failed;
        m_pages->showError({.message = load.error,
                            .actionKey = QStringLiteral("retry"),
                            .onAction = [this] { reload(); },
                            .icon = SyncIcons::cloudOff()});
    }
    // The other pages don't show this button; the error page has its own retry action.
    m_refresh->setVisible(m_body == Body::List);
    // Repeats the current state for the new cards: if a decision is still being sent, their
    // buttons start disabled. The value doesn't change, so busyChanged isn't emitted.
    setBusy(m_busy);
    Q_EMIT loadFinished(true);
}

QWidget *ReviewQueueScreen::buildCard(const PendingReviewDocument &document, QWidget *parent)
{
    Card card;
    card.title = document.number;
    card.line = m_documentTitle(document.documentType);
    // The date is optional: without it the line is the document type's title alone, with no
    // separator.
    if (document.updatedAt)
        card.line += QStringLiteral(" · ") + reviewDatePart(*document.updatedAt);

    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("reviewCard"));
    markCard(frame);
    // The texts take the card's whole width; the actions stand below them at the end.
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 12, 8);
    column->setSpacing(2);
    auto *title = new ElidedLabel(card.title, frame);
    setTextStyle(title, TextStyle::TitleMedium);
    auto *line = new ElidedLabel(card.line, frame);
    setTextStyle(line, TextStyle::BodyMediumMuted);
    column->addWidget(title);
    column->addWidget(line);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    column->addLayout(actions);

    card.returning = new QPushButton(reviewText("reviewReturn"), frame);
    card.returning->setObjectName(QStringLiteral("reviewReturnButton"));
    setButtonKind(card.returning, ButtonKind::Text);
    card.approve = new QPushButton(reviewText("reviewApprove"), frame);
    card.approve->setObjectName(QStringLiteral("reviewApproveButton"));
    setButtonKind(card.approve, ButtonKind::Filled);
    for (QPushButton *button : {card.returning, card.approve}) {
        activateOnReturn(button);
        actions->addWidget(button);
    }
    // Taken before the append below, so it is this card's own position: the first card sees size 0
    // and gets row 0. showLoad() builds the cards in the order of m_documents, which makes it the
    // document's index too.
    const int index = int(m_cards.size());
    connect(card.returning, &QPushButton::clicked, this, [this, index] { decide(index, false); });
    connect(card.approve, &QPushButton::clicked, this, [this, index] { decide(index, true); });
    card.frame = frame;
    m_cards.append(card);
    return frame;
}

// value() returns a default card for a row outside the list, where at() would require a valid
// index.
QString ReviewQueueScreen::cardTitle(int row) const { return m_cards.value(row).title; }
QString ReviewQueueScreen::cardLine(int row) const { return m_cards.value(row).line; }
QPushButton *ReviewQueueScreen::approveButton(int row) const { return m_cards.value(row).approve; }
QPushButton *ReviewQueueScreen::returnButton(int row) const { return m_cards.value(row).returning; }

void ReviewQueueScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    m_busyBar->setVisible(busy);
    // Covers the cards that exist now; those built later get the state from showLoad().
    for (const Card &card : std::as_const(m_cards)) {
        setEnabledDuringWork(card.approve, !busy);
        setEnabledDuringWork(card.returning, !busy);
    }
    if (changed)
        Q_EMIT busyChanged(busy);
}

void ReviewQueueScreen::decide(int row, bool approve)
{
    // The range check also covers a button left from an earlier list after a load that emptied
    // m_documents.
    if (m_busy || row < 0 || row >= m_documents.size())
        return;
    // Copied now, because a reload while the prompt is open may replace m_documents and put
    // another document at this row.
    const QString documentId = m_documents.at(row).id;
    // Up to three lines: optional when approving, a reason required when returning.
    const TextPrompt prompt{reviewText(approve ? "reviewApprove" : "reviewReturn"),
                            reviewText(approve ? "commentOptional" : "reviewReturnReason"),
                            KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, std::nullopt, true),
                            QStringLiteral("reviewCommentDialog"),
                            3,
                            QStringLiteral("confirm"),
                            !approve,
                            true};
    askForText(this, prompt, [self = QPointer(this), documentId, approve](QString comment) {
        // Time has passed since decide() was called: the screen may be gone, or another decision
        // may have begun, so both are checked again before sending.
        if (!self || self->m_busy)
            return;
        // Turned on before the request starts; sendReviewDecision() turns it off after both
        // success and failure.
        self->setBusy(true);
        runDetached(sendReviewDecision(self, &self->m_sync, documentId, approve, comment));
    });
}

} // namespace kelmor
