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
#include "core/widgets/progress_ring.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/application/document_overview.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/document_screen_load.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/block_list_tile.h"
#include "features/documents/presentation/widgets/document_edit_header.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_progress_bar.h"
#include "features/documents/presentation/widgets/document_review_save_button.h"
#include "features/documents/presentation/widgets/document_status_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

const QString kWorkOrderEditScreen = QStringLiteral("work_order_edit");

QCoro::Task<> loadScreen(QPointer<WorkOrderEditScreen> screen, DocumentProviders *documents, ErrorReporting *reporting,
                         QString documentId)
{
    auto read = loadWorkOrderOverview(documents, documentId);
    auto loading = loadForDocumentScreen(std::move(read), reporting, kWorkOrderEditScreen);
    DocumentScreenLoad<WorkOrderOverview> load = co_await std::move(loading);
    // A failed load keeps the progress indicator; the back arrow is the way out.
    if (screen && load.value)
        screen->showOverview(std::move(*load.value));
}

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

WorkOrderEditScreen::WorkOrderEditScreen(QString documentId, DocumentType type, CoreProviders &core,
                                         DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_type(type), m_core(core), m_documents(documents),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("WorkOrderEditScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_appBar = new KelmorAppBar(m_navigator, {documentTitle(appTranslate(), m_type), QStringLiteral("/dashboard")},
                                this);
    m_pages = new QStackedWidget(this);
    auto *loading = progressPage(m_pages);
    loading->setObjectName(QStringLiteral("workOrderEditLoading"));
    m_pages->addWidget(loading);

    m_loaded = new QWidget(m_pages);
    m_scroll = new QScrollArea(m_loaded);
    m_scroll->setObjectName(QStringLiteral("workOrderEditScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bottom = new QWidget(m_loaded);
    m_reviewButton = new DocumentReviewSaveButton([this] { review(); }, bottom);
    m_reviewButton->setMaximumWidth(kContentMaxWidth);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 16);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(m_reviewButton, 100);
    bottomLayout->addStretch(1);
    auto *loadedLayout = new QVBoxLayout(m_loaded);
    loadedLayout->setContentsMargins(0, 0, 0, 0);
    loadedLayout->setSpacing(0);
    loadedLayout->addWidget(m_scroll, 1);
    loadedLayout->addWidget(bottom);
    m_pages->addWidget(m_loaded);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_pages, 1);

    runDetached(loadScreen(this, &m_documents, &m_core.errorReportingProvider.read(), m_documentId));
}

void WorkOrderEditScreen::showOverview(WorkOrderOverview overview)
{
    m_overview = std::move(overview);
    m_type = m_overview->record.documentType;
    m_appBar->setTitle(documentTitle(appTranslate(), m_type));
    m_pages->setCurrentWidget(m_loaded);
    renderContent();
    if (!m_cards.isEmpty())
        m_cards.first()->setFocus();
}

void WorkOrderEditScreen::renderContent()
{
    if (!m_overview)
        return;
    m_shownDark = shownTheme(this).isDark;
    const WorkOrderOverview &data = *m_overview;
    const DocumentRecord &record = data.record;
    const Translate translate = appTranslate();
    QWidget *focused = m_scroll->widget() ? m_scroll->widget()->focusWidget() : nullptr;
    const qsizetype focusedCard = m_cards.indexOf(qobject_cast<BlockListTile *>(focused));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("workOrderEditContent"));
    auto *column = new QWidget(content);
    column->setMaximumWidth(kContentMaxWidth);
    auto *outer = new QHBoxLayout(content);
    // Room at the end, so the last card scrolls clear of the review button.
    outer->setContentsMargins(16, 8, 16, 48);
    outer->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QList<QWidget *> chips{new DocumentStatusChip(record.status)};
    if (hasText(record.workOrderRequestDate)) {
        auto *date = new QLabel(*record.workOrderRequestDate);
        date->setObjectName(QStringLiteral("requestDate"));
        setTextStyle(date, TextStyle::BodySmall);
        chips.append(date);
    }
    layout->addWidget(new DocumentEditHeader(record, chips, column));

    const QList<DocumentBlock> blocks = blocksForType(record.documentType);
    QList<BlockStatus> statuses;
    for (DocumentBlock block : blocks)
        statuses.append(workOrderBlockStatus(block, data));
    const int completed = int(std::count(statuses.cbegin(), statuses.cend(), BlockStatus::Completed));
    layout->addWidget(new DocumentProgressBar(completed, int(blocks.size()), column));

    m_cards.clear();
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const DocumentBlock block = blocks.at(i);
        const BlockStatus status = statuses.at(i);
        const QString route = documentBlockRoute(m_documentId, block);
        auto *card = new BlockListTile(
            {compactBlockStatusColor(this, status, block, record.documentType),
             status == BlockStatus::Completed ? DocumentIcons::checkCircle() : DocumentIcons::emptyCircle(),
             status == BlockStatus::Completed, blockStatusLabel(translate, status),
             DocumentBlockLabels::label(block, translate, record.documentType),
             workOrderBlockSummary(translate, block, data), [this, route] { m_navigator.go(route); }},
            column);
        card->setProperty("block", documentBlockStorage(block));
        layout->addWidget(card);
        m_cards.append(card);
    }
    layout->addStretch();
    m_scroll->setWidget(content); // deletes the previous content

    // Tab goes from the back arrow through the cards to the review button.
    QWidget *previous = m_appBar->backButton();
    for (BlockListTile *card : std::as_const(m_cards)) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, m_reviewButton);
    if (focusedCard >= 0 && focusedCard < m_cards.size())
        m_cards.at(focusedCard)->setFocus();
}

void WorkOrderEditScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus given to a card before the screen was shown may not survive the showing; the
    // first card takes it again when nothing on the screen holds it.
    if (!focusWidget() && !m_cards.isEmpty() && m_pages->currentWidget() == m_loaded)
        m_cards.first()->setFocus();
}

void WorkOrderEditScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Texts and status colours are computed when the cards are built: build them again.
    if (event->type() == QEvent::LanguageChange) {
        m_appBar->setTitle(documentTitle(appTranslate(), m_type));
        renderContent();
    } else if (event->type() == QEvent::PaletteChange && m_overview && shownTheme(this).isDark != m_shownDark) {
        renderContent();
    }
}

void WorkOrderEditScreen::review()
{
    if (!m_overview || m_reviewButton->isBusy())
        return;
    m_reviewButton->setBusy(true);
    runDetached(reviewWorkOrder(this, &m_documents.documentRepositoryProvider.read(), &m_navigator,
                                &m_core.errorReportingProvider.read(), m_documentId, m_overview->record.updatedAt));
}

void WorkOrderEditScreen::reviewFailed(const QString &message)
{
    m_reviewButton->setBusy(false);
    TransientMessageBar::showMessage(this, message);
}

} // namespace kelmor
