#include "features/work_order/presentation/work_order_edit_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_reporting.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/layout/layout_size.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/widgets/block_card_list.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_edit_header.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/documents/presentation/widgets/overview_column.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

const QString kWorkOrderEditScreen = QStringLiteral("work_order_edit");

QCoro::Task<> reviewWorkOrder(QPointer<WorkOrderEditScreen> screen, DocumentRepository *documents,
                             Navigator *navigator, ErrorReporting *reporting, QString documentId,
                             QDateTime updatedAtWhenRead)
{
    std::optional<QString> error;
    try {
        // A look at an unchanged document must not make its PDF outdated.
        auto stamp = touchIfChangedSince(documents, documentId, updatedAtWhenRead);
        co_await std::move(stamp);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) {
        const QString key = reporting->reportSaveError(*error, std::nullopt, QStringLiteral("review_and_save"),
                                                       QStringLiteral("saveError"), kWorkOrderEditScreen);
        if (screen)
            screen->reviewFailed(AppLocalizations::text(key));
        co_return;
    }
    if (screen)
        navigator->go(documentOverviewRoute(documentId, true));
}

} // namespace

WorkOrderEditScreen::WorkOrderEditScreen(DocumentSnapshot snapshot, CoreProviders &core, DocumentProviders &documents,
                                         Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_overview(std::move(snapshot)), m_core(core), m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("WorkOrderEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_appBar = new KelmorAppBar(
        m_navigator, {documentTitle(appTranslate(), m_overview.record.documentType), QStringLiteral("/dashboard")},
        this);

    // Room at the end, so the last card scrolls clear of the review button.
    m_content = makeOverviewColumn(this, QStringLiteral("workOrderEditScroll"), QMargins(16, 8, 16, 48));
    auto *bottom = new QWidget(this);
    m_reviewButton = new DocumentReviewSaveButton([this] { review(); }, bottom);
    m_reviewButton->setMaximumWidth(kContentMaxWidth);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 16);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_reviewButton, 100);
    bottomLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_content.scroll, 1);
    layout->addWidget(bottom);

    renderContent();
    if (!blockCards().isEmpty())
        blockCards().first()->setFocus();
}

QList<BlockListTile *> WorkOrderEditScreen::blockCards() const
{
    return m_content.cards->cards();
}

void WorkOrderEditScreen::renderContent()
{
    m_shownDark = shownTheme(this).isDark;
    const DocumentSnapshot &data = m_overview;
    const DocumentRecord &record = data.record;
    const Translate translate = appTranslate();

    // The header and the bar take no focus: they are made anew; the cards stay.
    QList<QWidget *> chips{new DocumentStatusChip(record.status)};
    if (hasText(record.workOrderRequestDate)) {
        auto *date = new QLabel(*record.workOrderRequestDate);
        date->setObjectName(QStringLiteral("requestDate"));
        setTextStyle(date, TextStyle::BodySmall);
        chips.append(date);
    }
    auto *header = new DocumentEditHeader(record, chips, m_content.column);
    // The snapshot applies the work-order rules, the same ones the preview shows.
    const QList<DocumentBlock> blocks = data.blocks();
    auto *progress = new DocumentProgressBar(data.completedBlockCount(), int(blocks.size()), m_content.column);
    m_content.replaceTop({header, progress});

    QList<BlockCardList::Block> cards;
    for (DocumentBlock block : blocks)
        cards.append({block, data.blockStatus(block), data.blockSummary(translate, block),
                      documentBlockRoute(record.id, block)});
    m_content.cards->showBlocks(record.documentType, cards, BlockCardList::Look::Overview,
                                [this](const QString &route) { m_navigator.go(route); });

    // Tab goes from the back arrow through the cards to the review button.
    QWidget *previous = m_appBar->backButton();
    for (BlockListTile *card : m_content.cards->cards()) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, m_reviewButton);
}

void WorkOrderEditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus given to a card before the screen was shown may not survive the showing; the
    // first card takes it again when nothing on the screen holds it.
    if (!focusWidget() && !blockCards().isEmpty())
        blockCards().first()->setFocus();
}

void WorkOrderEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and status colours are computed when the cards are shown: show them again.
    if (!m_content.cards)
        return;
    if (event->type() == QEvent::LanguageChange) {
        m_appBar->setTitle(documentTitle(appTranslate(), m_overview.record.documentType));
        renderContent();
    } else if (event->type() == QEvent::PaletteChange && shownTheme(this).isDark != m_shownDark) {
        renderContent();
    }
}

void WorkOrderEditScreen::review()
{
    if (m_reviewButton->isBusy())
        return;
    m_reviewButton->setBusy(true);
    runDetached(reviewWorkOrder(this, &m_documents.documentRepositoryProvider.read(), &m_navigator,
                                &m_core.errorReportingProvider.read(), m_overview.record.id,
                                m_overview.record.updatedAt));
}

void WorkOrderEditScreen::reviewFailed(const QString &message)
{
    m_reviewButton->setBusy(false);
    TransientMessageBar::showMessage(this, message);
}

} // namespace kelmor
