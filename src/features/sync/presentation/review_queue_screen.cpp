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
#include "core/widgets/progress_ring.h"
#include "core/widgets/transient_message_bar.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/presentation/review_comment_dialog.h"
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

QCoro::Task<> loadReviewQueue(QPointer<ReviewQueueScreen> screen, SyncService *sync, quint64 generation)
{
    ReviewQueueScreen::Load load;
    try {
        auto building = sync->api();
        const SyncApiClient client = co_await std::move(building);
        auto listing = client.pendingReview();
        load.documents = co_await std::move(listing);
    } catch (const SyncApiException &error) {
        load.noPermission = error.statusCode() == 403;
        load.error = errorText(error);
    } catch (...) {
        load.error = errorText(std::current_exception());
    }
    if (screen)
        screen->showLoad(generation, load);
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
    if (!screen)
        co_return;
    if (failure) {
        TransientMessageBar::showMessage(screen, *failure);
    } else {
        TransientMessageBar::showMessage(screen, reviewText(approve ? "reviewApproved" : "reviewReturned"));
        screen->reload();
    }
    screen->setBusy(false);
}

// The part of an ISO time before its "T": the date.
QString reviewDatePart(const QString &isoTime)
{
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
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(4);
    m_busyBar->hide();
    outer->addWidget(m_busyBar);
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_bodyLayout, 1);

    // The desktop form of pulling the list down: F5, while the list shows.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_body == Body::List)
            reload();
    });

    clearBody();
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *ring = new ProgressRing(40, 4, loading);
    ring->setObjectName(QStringLiteral("reviewProgress"));
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_content = loading;
    m_bodyLayout->addWidget(loading);
    reload();
}

void ReviewQueueScreen::reload()
{
    runDetached(loadReviewQueue(this, &m_sync, ++m_loadGeneration));
}

void ReviewQueueScreen::clearBody()
{
    m_cards.clear();
    m_empty = nullptr;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
}

void ReviewQueueScreen::showLoad(quint64 generation, const Load &load)
{
    // Only the newest load is shown.
    if (generation != m_loadGeneration) {
        Q_EMIT loadFinished(false);
        return;
    }
    clearBody();
    m_documents = load.documents.value_or(QList<PendingReviewDocument>());
    if (load.documents && !load.documents->isEmpty()) {
        m_body = Body::List;
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("reviewList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *column = new QWidget(scroll);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 12, 16, 16);
        layout->setSpacing(8);
        for (const PendingReviewDocument &document : m_documents)
            layout->addWidget(buildCard(document, column));
        layout->addStretch();
        scroll->setWidget(column);
        m_content = scroll;
    } else {
        EmptyState::Options empty;
        if (load.documents) {
            m_body = Body::Empty;
            empty.icon = SyncIcons::doneCircle();
            empty.message = reviewText("reviewQueueEmpty");
        } else if (load.noPermission) {
            m_body = Body::NoPermission;
            empty.icon = SyncIcons::lock();
            empty.message = reviewText("reviewNoPermission");
        } else {
            m_body = Body::Failed;
            empty.icon = SyncIcons::cloudOff();
            empty.message = load.error;
            empty.actionLabel = reviewText("retry");
            empty.onAction = [this] { reload(); };
        }
        m_empty = new EmptyState(std::move(empty), this);
        m_content = m_empty;
    }
    m_bodyLayout->addWidget(m_content);
    m_refresh->setVisible(m_body == Body::List);
    setBusy(m_busy);
    Q_EMIT loadFinished(true);
}

QWidget *ReviewQueueScreen::buildCard(const PendingReviewDocument &document, QWidget *parent)
{
    Card card;
    card.title = document.number;
    card.line = m_documentTitle(document.documentType);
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
    const int index = int(m_cards.size());
    connect(card.returning, &QPushButton::clicked, this, [this, index] { decide(index, false); });
    connect(card.approve, &QPushButton::clicked, this, [this, index] { decide(index, true); });
    card.frame = frame;
    m_cards.append(card);
    return frame;
}

QString ReviewQueueScreen::cardTitle(int row) const { return m_cards.value(row).title; }
QString ReviewQueueScreen::cardLine(int row) const { return m_cards.value(row).line; }
QPushButton *ReviewQueueScreen::approveButton(int row) const { return m_cards.value(row).approve; }
QPushButton *ReviewQueueScreen::returnButton(int row) const { return m_cards.value(row).returning; }

void ReviewQueueScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    m_busyBar->setVisible(busy);
    for (const Card &card : std::as_const(m_cards)) {
        card.approve->setEnabled(!busy);
        card.returning->setEnabled(!busy);
    }
    if (changed)
        Q_EMIT busyChanged(busy);
}

void ReviewQueueScreen::decide(int row, bool approve)
{
    if (m_busy || row < 0 || row >= m_documents.size())
        return;
    const QString documentId = m_documents.at(row).id;
    askReviewComment(this, approve, [self = QPointer(this), documentId, approve](QString comment) {
        if (!self || self->m_busy)
            return;
        self->setBusy(true);
        runDetached(sendReviewDecision(self, &self->m_sync, documentId, approve, comment));
    });
}

} // namespace kelmor
