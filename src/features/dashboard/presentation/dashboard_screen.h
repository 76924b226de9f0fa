#pragma once

#include "core/common/latest_read.h"
#include "features/dashboard/application/dashboard_brand.h"
#include "features/dashboard/application/dashboard_data.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelmor {

class AppListCard;
class DashboardBrandTitle;
class KelmorAppBar;
class Navigator;
struct CompanyProviders;
struct CoreProviders;
struct DocumentProviders;
class SectionHeader;
class StatRow;
class SyncStatusBanner;
struct SyncProviders;
class UpdateBanner;

// What the dashboard reads.
struct DashboardScreenProviders {
    CoreProviders &core;
    CompanyProviders &companies;
    SyncProviders &sync;
    DocumentProviders &documents;
};

// The home tab of the home shell: the active company's logo or name in the top bar, the
// update banner, the synchronisation banner, the button that starts a new document, the
// counters (drafts, ready, changed today) and the four most recently changed documents
// with a link to the whole history. It only reads.
//
// The figures and the company are read when the screen is made and again whenever it is
// shown again (a tab switch, the way back from a pushed screen: a company made active or
// edited on the company tab), when the local data changed behind it (`LocalDataRevision`:
// demo data, a restore, rows from another device) and when a sync run ended; the company
// also when the sync controller says the active one may have changed (a binding, the
// company a device joined), shown or not. F5 and the retry are the desktop's pull to
// refresh. Any other change while the screen is hidden waits for the next show. The values on screen stay until
// the newer read lands, and a ring at the end of the top bar turns meanwhile. A read that
// fails shows "—" on the counters, no synchronisation banner and a retry (a failure must
// not read as "all synchronised").
//
// The synchronisation banner (`syncBannerStatus`) says that the last run failed (with the
// count of the records waiting to be sent, and "offline" when it could not reach the
// server), set up or not; else "offline" alone while synchronisation is not set up (no
// session with a company), the count, or that everything is synchronised once a run ended
// well and nothing waits; it follows the sync controller's state while shown.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // What the recent section shows.
    enum class Recent { Loading, Cards, Empty, Error };

    DashboardScreen(DashboardScreenProviders providers, Navigator &navigator, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    // Reads the figures and the company again, the refresh ring turning until the
    // figures land.
    void reload();

    bool isLoading() const { return m_read.isRunning(); }
    // The refresh ring: shown from a reload until the read it started lands.
    QWidget *refreshIndicator() const { return m_refreshing; }
    // Whether a read of the company has landed; a newer one may be under way.
    bool isBrandLoaded() const { return m_brandLoaded; }
    // The last read's figures; none before the first read lands and after a failed one.
    const std::optional<DashboardData> &data() const { return m_data; }
    Recent recent() const;

    KelmorAppBar *appBar() const { return m_appBar; }
    DashboardBrandTitle *brandTitle() const { return m_brandTitle; }
    UpdateBanner *updateBanner() const { return m_updateBanner; }
    SyncStatusBanner *syncBanner() const { return m_syncBanner; }
    QPushButton *createButton() const { return m_create; }
    StatRow *statRow() const { return m_stats; }
    SectionHeader *recentHeader() const { return m_recentHeader; }
    const QList<AppListCard *> &recentCards() const { return m_cards; }
    QLabel *errorLabel() const { return m_errorText; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The data changed behind the screen: read now when shown, else on the next show.
    void dataChanged();
    void startBrandRead();
    void readSyncSetUp();
    void showSyncState();
    void showLoadedData(std::optional<DashboardData> data);
    QWidget *buildColumn();
    void showData();
    void rebuildRecentCards();
    AppListCard *recentCard(const DocumentHistoryItem &item);
    void updateTabOrder();
    void updateIcons();
    void retranslate();
    void startRead();

    CoreProviders &m_core;
    CompanyProviders &m_companies;
    SyncProviders &m_sync;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    DashboardBrandTitle *m_brandTitle = nullptr;
    UpdateBanner *m_updateBanner = nullptr;
    SyncStatusBanner *m_syncBanner = nullptr;
    QPushButton *m_create = nullptr;
    StatRow *m_stats = nullptr;
    SectionHeader *m_recentHeader = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_refreshing = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_emptyCard = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    QList<AppListCard *> m_cards;
    std::optional<DashboardData> m_data;
    bool m_failed = false;
    bool m_brandLoaded = false;
    bool m_shownBefore = false;
    // Whether a session with a company is stored; none until read, or when that failed.
    std::optional<bool> m_syncSetUp;
    LatestRead m_read;
    LatestRead m_brandRead;
    LatestRead m_syncSetUpRead;
};

} // namespace kelmor
