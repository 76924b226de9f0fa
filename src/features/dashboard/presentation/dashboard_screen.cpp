#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/common/local_time.h"
#include "core/database/local_data_revision.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/section_header.h"
#include "features/company_branding/company_providers.h"
#include "features/dashboard/application/relative_time.h"
#include "features/dashboard/application/sync_banner_status.h"
#include "features/dashboard/presentation/dashboard_brand_title.h"
#include "features/dashboard/presentation/stat_row.h"
#include "features/dashboard/presentation/sync_status_banner.h"
#include "features/dashboard/presentation/update_banner.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/document_status_chip.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/sync_providers.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

// The column stops growing here on a wide window.
constexpr int kColumnMaxWidth = 960;

// The status chip above the age of the change, both at the card's end.
QWidget *recentTrailing(const DocumentRecord &document)
{
    auto *trailing = new QWidget;
    auto *layout = new QVBoxLayout(trailing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *chip = new DocumentStatusChip(document.status, trailing);
    auto *age = new QLabel(relativeTime(appTranslate(), document.updatedAt, localNow()), trailing);
    age->setObjectName(QStringLiteral("recentAge"));
    age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextStyle(age, TextStyle::BodySmall);
    layout->addWidget(chip, 0, Qt::AlignRight);
    layout->addWidget(age, 0, Qt::AlignRight);
    return trailing;
}

} // namespace

DashboardScreen::DashboardScreen(DashboardScreenProviders providers, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_core(providers.core), m_companies(providers.companies), m_sync(providers.sync),
      m_documents(providers.documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("DashboardScreen"));
    setSurfaceRole(this, SurfaceRole::Page);

    m_brandTitle = new DashboardBrandTitle;
    // Not an action: it only says that a reload runs.
    auto *refreshing = new ProgressRing(24, 2.5);
    refreshing->setObjectName(QStringLiteral("dashboardRefreshing"));
    refreshing->hide();
    m_refreshing = refreshing;
    KelmorAppBar::Options bar;
    bar.fallbackRoute = QStringLiteral("/dashboard");
    bar.showBack = false;
    bar.titleWidget = m_brandTitle;
    bar.actions = {m_refreshing};
    m_appBar = new KelmorAppBar(m_navigator, std::move(bar), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(centredScrollColumn(buildColumn(), kColumnMaxWidth, this), 1);

    // The desktop form of pulling the list down (the top bar is a plain one).
    auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &DashboardScreen::reload);

    SyncController &controller = m_sync.syncControllerProvider.read();
    connect(&controller, &SyncController::stateChanged, this, &DashboardScreen::showSyncState);
    // A run sends the waiting records and may bring documents.
    connect(&controller, &SyncController::visibleRunFinished, this, &DashboardScreen::dataChanged);
    // The company a device joined becomes active once its data has arrived, after the
    // dashboard opened; a binding may make another company active. The brand is read at
    // once, shown or not: it is rare, and a read dropped before the first show would never
    // be made again. The pull that brought it wrote rows, and a company it made waits to be
    // sent: the counts are read again too (after, since a hidden screen drops its reads).
    connect(&controller, &SyncController::activeCompanyInvalidated, this, [this] {
        dataChanged();
        startBrandRead();
    });
    connect(&m_core.localDataRevisionProvider.read(), &LocalDataRevision::changed, this, &DashboardScreen::dataChanged);
    connect(&m_sync.syncConfigStoreProvider.read(), &SyncConfigStore::sessionChanged, this,
            &DashboardScreen::readSyncSetUp);

    retranslate();
    updateIcons();
    showData();
    // The first read shows its progress in the recent section.
    startRead();
    readSyncSetUp();
}

DashboardScreen::~DashboardScreen() = default;

QWidget *DashboardScreen::buildColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("dashboardColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);

    CoreProviders *core = &m_core;
    m_updateBanner = new UpdateBanner(
        m_core.updateStatusProvider.read(), m_core.systemOpenerProvider.read(),
        [core] { return core->serviceBaseUrl(); }, column);
    m_syncBanner = new SyncStatusBanner(column);

    m_create = new QPushButton(column);
    m_create->setObjectName(QStringLiteral("dashboardCreateDocument"));
    setButtonKind(m_create, ButtonKind::Filled);
    m_create->setFixedHeight(56);
    m_create->setIconSize(QSize(22, 22));
    activateOnReturn(m_create);
    connect(m_create, &QPushButton::clicked, this, [this] { m_navigator.push(QStringLiteral("/documents/new")); });

    m_stats = new StatRow(column);
    m_recentHeader = new SectionHeader(
        {QString(), QString(), [this] { m_navigator.push(QStringLiteral("/documents/history")); }}, column);

    m_progress = new ProgressRing(32, 3, column);
    m_progress->setObjectName(QStringLiteral("dashboardProgress"));

    auto *emptyCard = new QFrame(column);
    emptyCard->setObjectName(QStringLiteral("dashboardRecentEmpty"));
    markCard(emptyCard);
    auto *emptyLayout = new QVBoxLayout(emptyCard);
    emptyLayout->setContentsMargins(16, 20, 16, 20);
    m_emptyText = new QLabel(emptyCard);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    setTextStyle(m_emptyText, TextStyle::BodyMediumMuted);
    emptyLayout->addWidget(m_emptyText);
    m_emptyCard = emptyCard;

    m_error = new QWidget(column);
    m_error->setObjectName(QStringLiteral("dashboardLoadError"));
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(0, 8, 0, 8);
    errorLayout->setSpacing(8);
    m_errorText = new QLabel(m_error);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    setTextStyle(m_errorText, TextStyle::BodyMediumError);
    m_retry = new QPushButton(m_error);
    m_retry->setObjectName(QStringLiteral("dashboardRetry"));
    activateOnReturn(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &DashboardScreen::reload);
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(m_retry, 0, Qt::AlignCenter);

    auto *cards = new QWidget(column);
    cards->setObjectName(QStringLiteral("dashboardRecentCards"));
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(8);

    layout->addWidget(m_updateBanner);
    layout->addWidget(m_syncBanner);
    layout->addWidget(m_create);
    layout->addWidget(m_stats);
    layout->addSpacing(4);
    layout->addWidget(m_recentHeader);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addWidget(m_emptyCard);
    layout->addWidget(m_error);
    layout->addWidget(cards);
    layout->addStretch(1);
    return column;
}

void DashboardScreen::reload()
{
    m_refreshing->show();
    startRead();
}

void DashboardScreen::dataChanged()
{
    if (isVisible()) {
        reload();
    } else {
        // A read under way may have missed the change: the next show reads.
        m_read.drop();
        m_brandRead.drop();
    }
}

void DashboardScreen::startRead()
{
    startBrandRead();

    // A failed read shows with a retry; the read changes nothing, so nothing is journalled.
    m_read.start<DashboardData>(
        this,
        loadDashboardData(m_core.appDatabaseProvider.read(), m_documents.documentRepositoryProvider.read(),
                          m_documents.displayNameResolverProvider.read()),
        [this](DashboardData data) { showLoadedData(std::move(data)); },
        [this](std::exception_ptr) { showLoadedData(std::nullopt); });
}

void DashboardScreen::startBrandRead()
{
    m_brandRead.start<DashboardBrand>(
        this, loadDashboardBrand(m_companies.companyProfileRepositoryProvider.read(), devicePixelRatioF()),
        [this](DashboardBrand brand) {
            m_brandLoaded = true;
            m_brandTitle->setBrand(std::move(brand));
        });
}

void DashboardScreen::showLoadedData(std::optional<DashboardData> data)
{
    m_failed = !data;
    m_data = std::move(data);
    m_refreshing->hide();
    showData();
}

void DashboardScreen::readSyncSetUp()
{
    // Read when the screen is made and when the stored session changes, not at every show:
    // the token lives in the system's credential store. Unknown after a failed read: the
    // banner then tells a failed run or the count, never "offline" alone nor "all
    // synchronised".
    m_syncSetUpRead.start<bool>(
        this, m_sync.syncServiceProvider.read().isConfigured(),
        [this](bool setUp) {
            m_syncSetUp = setUp;
            showSyncState();
        },
        [this](std::exception_ptr) {
            m_syncSetUp.reset();
            showSyncState();
        });
}

void DashboardScreen::showSyncState()
{
    const SyncBannerStatus status = syncBannerStatus(
        m_syncSetUp, m_sync.syncControllerProvider.read().state(), m_data ? m_data->waitingForSync : 0);
    m_syncBanner->setStatus(status);
    // Nothing is said before the figures are read: the count is not known yet, and a
    // failed read must not read as "all synchronised".
    m_syncBanner->setVisible(m_data && status.headline != SyncBannerStatus::Headline::None);
}

DashboardScreen::Recent DashboardScreen::recent() const
{
    if (m_failed)
        return Recent::Error;
    if (!m_data)
        return Recent::Loading;
    return m_data->recent.isEmpty() ? Recent::Empty : Recent::Cards;
}

void DashboardScreen::showData()
{
    // Focus in the recent section stays there when its cards or the retry go.
    QWidget *focused = focusWidget();
    const qsizetype focusedCard = m_cards.indexOf(qobject_cast<AppListCard *>(focused));
    const bool focusInRecent = focused && (focused == m_retry || focusedCard >= 0);

    showSyncState();
    m_stats->setCounts(m_data ? std::optional<DashboardCounts>(m_data->counts) : std::nullopt);
    const Recent shown = recent();
    m_progress->setVisible(shown == Recent::Loading);
    m_emptyCard->setVisible(shown == Recent::Empty);
    m_error->setVisible(shown == Recent::Error);
    rebuildRecentCards();
    updateTabOrder();
    if (focusInRecent) {
        if (!m_cards.isEmpty())
            m_cards.at(std::clamp<qsizetype>(focusedCard, 0, m_cards.size() - 1))->setFocus();
        else if (shown == Recent::Error)
            m_retry->setFocus();
        else
            m_recentHeader->actionButton()->setFocus();
    }
}

void DashboardScreen::rebuildRecentCards()
{
    for (AppListCard *card : std::as_const(m_cards)) {
        card->hide();
        m_cardsLayout->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    if (recent() == Recent::Cards) {
        for (const DocumentHistoryItem &item : std::as_const(m_data->recent)) {
            AppListCard *card = recentCard(item);
            m_cardsLayout->addWidget(card);
            // Shown now, not on the next turn of the event loop, so that focus can move to it.
            card->show();
            m_cards.append(card);
        }
    }
}

AppListCard *DashboardScreen::recentCard(const DocumentHistoryItem &item)
{
    const DocumentRecord &document = item.document;
    QString subtitle = documentTitle(appTranslate(), document.documentType);
    const QString client = item.displayNames.clientName.value_or(QString()).trimmed();
    if (!client.isEmpty())
        subtitle += QStringLiteral(" · ") + *item.displayNames.clientName;
    const QString route = QStringLiteral("/documents/") + document.id + QStringLiteral("/preview?source=history");
    AppListCard::Options options;
    options.accent = documentTypeAccent(this, document.documentType);
    options.icon = documentTypeIcon(document.documentType);
    options.title = document.documentNumber;
    options.subtitle = subtitle;
    options.trailing = recentTrailing(document);
    // The number tells the documents apart: the status and the age go under it when the
    // row is too narrow for all three.
    options.keepTitleWhole = true;
    options.onTap = [this, route] { m_navigator.push(route); };
    auto *card = new AppListCard(std::move(options));
    card->setObjectName(QStringLiteral("dashboardRecentCard"));
    return card;
}

void DashboardScreen::updateTabOrder()
{
    QWidget *previous = m_recentHeader->actionButton();
    for (AppListCard *card : std::as_const(m_cards)) {
        setTabOrder(previous, card);
        previous = card;
    }
    setTabOrder(previous, m_retry);
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again (a tab chosen, a pushed screen closed): what changed meanwhile shows.
    // A window restored from the task bar is not that; at the first show the read made
    // with the screen may still be under way, and then it is the fresh one.
    if (event->spontaneous())
        return;
    if (m_shownBefore || !m_read.isRunning())
        reload();
    m_shownBefore = true;
}

void DashboardScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (!m_cardsLayout)
        return; // still being built
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange)
        updateIcons();
    // The cards' texts (type, status, age) follow the language, their accents the theme.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        showData();
}

void DashboardScreen::updateIcons()
{
    m_create->setIcon(DocumentIcons::plus().icon(22, shownTheme(this).scheme.onPrimary));
}

void DashboardScreen::retranslate()
{
    m_create->setText(l10n("createDocument"));
    m_create->setAccessibleName(m_create->text());
    m_recentHeader->setTitle(l10n("recent"));
    m_recentHeader->setActionLabel(l10n("allHistory"));
    m_emptyText->setText(l10n("historyEmptyTitle"));
    m_errorText->setText(l10n("unexpected_error"));
    m_retry->setText(l10n("retry"));
}

} // namespace kelmor
