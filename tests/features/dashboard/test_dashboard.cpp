#include "core/common/local_time.h"
#include "core/navigation/home_shell.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_header.h"
#include "core/widgets/status_chip.h"
#include "features/company_branding/presentation/companies_screen.h"
#include "features/company_branding/presentation/company_list_row.h"
#include "features/dashboard/application/dashboard_data.h"
#include "features/dashboard/application/relative_time.h"
#include "features/dashboard/presentation/dashboard_brand_title.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/stat_row.h"
#include "features/dashboard/presentation/sync_status_banner.h"
#include "features/dashboard/presentation/update_banner.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/documents/document_screen_fixture.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/sync_config_store.h"
#include "support/recording_opener.h"
#include "support/scoped_language.h"
#include "support/test_sync_server.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using namespace kelmor;
using devserver::RequestGate;
using devserver::ScriptedReply;
using namespace std::chrono_literals;
using Recent = DashboardScreen::Recent;

namespace {

const QString kFeed = QStringLiteral("/download/latest.json");
const QString kPassword = QStringLiteral("password-1");
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));
constexpr std::chrono::milliseconds kSlowCheckLimit{60000};

struct Fixture : test::DocumentScreenFixture {
    test::TestSyncServer server;
    test::RecordingOpener *opener = nullptr;

    // The application's checker with a shorter limit than its 8 s: a check that runs out
    // reads as no update, which is what most tests expect to see anyway. A test that looks
    // at what the check brought gives it as long as a loaded machine may need.
    explicit Fixture(std::chrono::milliseconds updateLimit = 5s)
    {
        setClockOverride([] { return kNow; });
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.9"));
        providers.setServiceBaseUrl(server.baseUrl());
        providers.core.updateCheckerProvider.overrideWith(std::make_unique<UpdateChecker>(
            UpdateChecker::Options{[this] { return providers.core.serviceBaseUrl(); }, {}, updateLimit}));
        auto recording = std::make_unique<test::RecordingOpener>();
        opener = recording.get();
        providers.core.systemOpenerProvider.overrideWith(std::move(recording));
    }

    ~Fixture()
    {
        // A check still running ends before its server and its holder go.
        if (providers.core.updateStatusProvider.isCreated())
            QTRY_VERIFY_WITH_TIMEOUT(!providers.core.updateStatusProvider.read().isChecking(), kWaitMs);
        clearClockOverride();
    }

    void feed(const QByteArray &body) { server.script("GET", kFeed, ScriptedReply{200, body}, -1); }

    // A document in the status, changed at `updatedAt` (local, as stored); answers its id.
    QString addDocument(DocumentType type, DocumentStatus status, const QString &updatedAt, ColumnMap extra = {})
    {
        extra.set(QStringLiteral("status"), documentStatusStorageValue(status));
        const QString id = test::await(repositories.documents().create(type, std::nullopt, extra));
        exec(QStringLiteral("UPDATE documents SET updated_at = ? WHERE id = ?"), {updatedAt, id});
        return id;
    }
    QString numberOf(const QString &id) { return documentColumn(id, QStringLiteral("document_number")).toString(); }

    SyncController &controller() { return providers.sync.syncControllerProvider.read(); }
    DemoDataService &demoData() { return providers.dataMaintenance.demoDataServiceProvider.read(); }

    // An account of a company of its own on the test server, signed in as the sync settings
    // do, and an active local company: synchronisation is set up.
    void signInWithCompany()
    {
        test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Acme"), {.makeActive = true}));
        server.createCompanyAccount(QStringLiteral("engineer@example.com"), kPassword, QStringLiteral("Acme"));
        test::await(controller().signIn(server.baseUrl(), QStringLiteral("engineer@example.com"), kPassword));
    }

    // An account without a company signed in, this device's active company carrying the tax
    // number of another account's company on the server: the binding is refused, so no
    // company is stored and synchronisation is not set up.
    void signInWithTakenTaxNumber()
    {
        const QString inn = QStringLiteral("7707083893");
        server.createCompanyAccount(QStringLiteral("boss@example.com"), kPassword, QStringLiteral("Acme"), inn);
        test::await(repositories.companyProfiles().save(std::nullopt, QStringLiteral("Acme"),
                                                        {.inn = inn, .makeActive = true}));
        server.createAccount(QStringLiteral("engineer@example.com"), kPassword);
        test::await(controller().signIn(server.baseUrl(), QStringLiteral("engineer@example.com"), kPassword));
    }

    // The server ends the stored session behind the device's back: its token, still
    // stored, is refused from now on.
    void refuseToken()
    {
        const SyncApiClient client = test::await(providers.sync.syncServiceProvider.read().api());
        test::await(client.logout());
    }

    // Runs a sync from the controller, as the sync settings' button does; true when it failed.
    bool syncFails()
    {
        try {
            test::await(controller().syncNow());
        } catch (const std::exception &) {
            return true;
        }
        return false;
    }

    DashboardScreen *open(int width = 900)
    {
        router->resize(width, 800);
        router->go(QStringLiteral("/dashboard"));
        router->show();
        // Shortcuts (F5) and focus act in the active window only.
        router->activateWindow();
        if (!QTest::qWaitForWindowExposed(router.get()) || !QTest::qWaitForWindowActive(router.get()))
            return nullptr;
        auto *shell = shown<HomeShell>();
        auto *screen = shell ? qobject_cast<DashboardScreen *>(shell->tabScreen(NavTab::Home)) : nullptr;
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading() && screen->isBrandLoaded(); }, kWaitMs))
            return nullptr;
        return screen;
    }

    static QStringList counters(DashboardScreen *screen)
    {
        StatRow *row = screen->statRow();
        return {row->drafts()->valueText(), row->ready()->valueText(), row->today()->valueText()};
    }

    static QStringList cardTitles(DashboardScreen *screen)
    {
        QStringList titles;
        for (AppListCard *card : screen->recentCards())
            titles.append(card->titleLabel()->text());
        return titles;
    }

    // A picture of the size as a PNG file under the data root; answers its path.
    QString logoFile(const QString &name, QSize size)
    {
        QDir folder(root.filePath(QStringLiteral("companies/logo")));
        folder.mkpath(QStringLiteral("."));
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(30, 90, 200));
        const QString path = folder.filePath(name);
        image.save(path);
        return path;
    }

    // Chooses "make active" in the menu of the company's row.
    static bool makeActive(CompaniesScreen *list, const QString &id)
    {
        for (CompanyListRow *row : list->rows()) {
            if (row->profile().id != id)
                continue;
            for (QAction *action : row->menu()->actions()) {
                if (action->objectName() == QLatin1String("menu_active")) {
                    action->trigger();
                    return true;
                }
            }
        }
        return false;
    }
};

// What was written before the dashboard opens.
enum class Written { Nothing, Rows, RefusedRows, DemoData };

// What synchronisation went through before the dashboard opens: nothing set up; set up
// with nothing run; a good run; a good run and then one refused by a server error or
// for its token; signed in to an account without a company, the run that would bind this
// device's company refused since its tax number is another company's on the server.
enum class Synced { NotSetUp, SetUp, GoodRun, ServerError, TokenRefused, CompanyRefused };

} // namespace

Q_DECLARE_METATYPE(Written)
Q_DECLARE_METATYPE(Synced)

class TestDashboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeApplier::apply(AppTheme::light()); }
    void init() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void countsAllAndListsTheNewestFour();
    void noDocuments();
    void waitingCountsWhatIsToBeSent_data();
    void waitingCountsWhatIsToBeSent();
    void bannerSaysWhatIsKnown_data();
    void bannerSaysWhatIsKnown();
    void bannerFollowsTheRuns();
    void joinedCompanyArrivesWithItsCounts();
    void failedReadIsNoAllSynced();
    void readsAgainWhenShownAgain();
    void readsAgainAfterDemoData();
    void reloadKeepsTheShownValuesUntilItLands();
    void todayIsTheStoredCalendarDate_data();
    void todayIsTheStoredCalendarDate();
    void relativeTime_data();
    void relativeTime();
    void updateBanner_data();
    void updateBanner();
    void noBannerAndNoGapWhileChecking();
    void brandTitle_data();
    void brandTitle();
    void brandFollowsTheActiveCompany();
    void titleTakesTheBarsRoom_data();
    void titleTakesTheBarsRoom();
    void keyboardReachesEveryAction();
    void labelsElideAtTheNarrowestWidth();
    void numbersStatusesAndNoteStayWhole_data();
    void numbersStatusesAndNoteStayWhole();
};

void TestDashboard::countsAllAndListsTheNewestFour()
{
    Fixture f;
    const QString client = test::await(f.repositories.directories().save(
        QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
    const QString a = f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T00:01:00.000",
                                    {{QStringLiteral("client_id"), client}});
    const QString b =
        f.addDocument(DocumentType::InspectionAct, DocumentStatus::WaitingForSync, "2026-03-09T23:59:00.000");
    f.exec(QStringLiteral("UPDATE documents SET pdf_path = '' WHERE id = ?"), {b});
    const QString c = f.addDocument(DocumentType::WorkOrder, DocumentStatus::WaitingForSync, "2026-03-10T11:00:00.000",
                                    {{QStringLiteral("pdf_path"), QStringLiteral("c.pdf")},
                                     {QStringLiteral("is_pdf_outdated"), 1}});
    f.addDocument(DocumentType::DefectReport, DocumentStatus::PdfGenerated, "2026-03-01T10:00:00.000");
    const QString e = f.addDocument(DocumentType::WorkCompletionAct, DocumentStatus::Synced, "2026-03-08T10:00:00.000",
                                    {{QStringLiteral("pdf_path"), QStringLiteral("e.pdf")}});
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-05T10:00:00.000");
    // Would be the newest, waiting, ready and changed today, were it not deleted.
    const QString gone = f.addDocument(DocumentType::DefectReport, DocumentStatus::WaitingForSync,
                                       "2026-03-10T11:30:00.000", {{QStringLiteral("pdf_path"), QStringLiteral("g.pdf")}});
    test::await(f.repositories.documents().deleteDocument(gone));

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->recent(), Recent::Cards);
    // Drafts a and f; ready b (an empty path counts as set) and e; today a and c.
    QCOMPARE(Fixture::counters(screen), QStringList({"2", "2", "2"}));
    QCOMPARE(screen->data()->counts, (DashboardCounts{2, 2, 2}));
    // The client and the seven documents each wait to be sent once (the deleted one's
    // deletion too), whatever their status says.
    QCOMPARE(screen->data()->waitingForSync, 8);
    QCOMPARE(Fixture::cardTitles(screen), QStringList({f.numberOf(c), f.numberOf(a), f.numberOf(b), f.numberOf(e)}));

    AppListCard *card = screen->recentCards().at(1);
    QCOMPARE(card->subtitleLabel()->text(),
             documentTitle(appTranslate(), DocumentType::DefectReport) + QStringLiteral(" · Alfa Trade"));
    QCOMPARE(screen->recentCards().at(0)->findChild<QLabel *>(QStringLiteral("recentAge"))->text(),
             QStringLiteral("1 h ago"));
    QCOMPARE(screen->recentCards().at(3)->subtitleLabel()->text(),
             documentTitle(appTranslate(), DocumentType::WorkCompletionAct));
}

void TestDashboard::noDocuments()
{
    Fixture f;
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(Fixture::counters(screen), QStringList({"0", "0", "0"}));
    // No session: synchronisation is not set up, so nothing is synchronised.
    QTRY_COMPARE_WITH_TIMEOUT(screen->syncBanner()->text(), QStringLiteral("Offline mode"), Fixture::kWaitMs);
    QVERIFY(screen->syncBanner()->isVisible());
    QCOMPARE(screen->recent(), Recent::Empty);
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("dashboardRecentEmpty"))->isVisible());
    QVERIFY(screen->recentCards().isEmpty());
}

void TestDashboard::waitingCountsWhatIsToBeSent_data()
{
    QTest::addColumn<Written>("written");
    QTest::addColumn<qint64>("waiting");
    QTest::newRow("nothing") << Written::Nothing << qint64(0);
    QTest::newRow("a client and a document") << Written::Rows << qint64(2);
    // Refused three times, they are not sent again until changed, but the server lacks them.
    QTest::newRow("refused by the server") << Written::RefusedRows << qint64(2);
    // Demo rows are never sent, however dirty they are marked.
    QTest::newRow("demo data") << Written::DemoData << qint64(0);
}

void TestDashboard::waitingCountsWhatIsToBeSent()
{
    QFETCH(Written, written);
    QFETCH(qint64, waiting);
    Fixture f;
    if (written == Written::Rows || written == Written::RefusedRows) {
        test::await(f.repositories.directories().save(QStringLiteral("clients"),
                                                      {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
        f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    }
    if (written == Written::RefusedRows)
        f.exec(QStringLiteral("UPDATE sync_outbox SET attempts = 3, last_error = 'HTTP 422: refused'"));
    if (written == Written::DemoData)
        QVERIFY(test::await(f.demoData().createDemoData()).created);

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->data()->waitingForSync, waiting);
}

void TestDashboard::bannerSaysWhatIsKnown_data()
{
    QTest::addColumn<Synced>("synced");
    QTest::addColumn<bool>("recordWaits"); // a document written before the last run
    QTest::addColumn<QString>("text");     // empty: no banner
    QTest::addColumn<QString>("waiting");  // the count under a failure

    // Without a session nothing is synchronised, whatever waits.
    QTest::newRow("not set up, a record waits") << Synced::NotSetUp << true << "Offline mode" << "";
    // Nothing waits to be sent, but the server may hold what the device lacks.
    QTest::newRow("set up, no run yet, nothing waits") << Synced::SetUp << false << "" << "";
    QTest::newRow("good run, nothing waits") << Synced::GoodRun << false << "All data synced" << "";
    QTest::newRow("good run, a record written since") << Synced::GoodRun << true << "Waiting for sync: 1" << "";
    QTest::newRow("server error, nothing waits") << Synced::ServerError << false << "Last sync failed" << "";
    QTest::newRow("server error, a record waits")
        << Synced::ServerError << true << "Last sync failed" << "Waiting for sync: 1";
    QTest::newRow("token refused, a record waits")
        << Synced::TokenRefused << true << "Last sync failed" << "Waiting for sync: 1";
    // Not set up, yet a run was made and refused: the failure and what waits are told, not
    // "offline" (the company and the document wait).
    QTest::newRow("company refused, a record waits")
        << Synced::CompanyRefused << true << "Last sync failed" << "Waiting for sync: 2";
}

void TestDashboard::bannerSaysWhatIsKnown()
{
    QFETCH(Synced, synced);
    QFETCH(bool, recordWaits);
    QFETCH(QString, text);
    QFETCH(QString, waiting);
    Fixture f;
    if (synced == Synced::CompanyRefused)
        f.signInWithTakenTaxNumber();
    else if (synced != Synced::NotSetUp)
        f.signInWithCompany();
    if (synced == Synced::SetUp)
        f.exec(QStringLiteral("DELETE FROM sync_outbox")); // as if the company had gone out before
    if (synced >= Synced::GoodRun && synced != Synced::CompanyRefused)
        QVERIFY(!f.syncFails());
    if (recordWaits)
        f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    if (synced == Synced::ServerError) {
        // Every run reads the account to bind the company.
        f.server.script("GET", QStringLiteral("/auth/account"), ScriptedReply{500, {}}, -1);
        QVERIFY(f.syncFails());
    }
    if (synced == Synced::TokenRefused) {
        f.refuseToken();
        QVERIFY(f.syncFails());
    }
    if (synced == Synced::CompanyRefused) {
        QVERIFY(f.syncFails());
        QVERIFY(f.controller().state().companyInnTaken);
        QVERIFY(!test::await(f.providers.sync.syncServiceProvider.read().isConfigured()));
    }

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QVERIFY(test::waitForDetachedTasks()); // the read of the stored session
    SyncStatusBanner *banner = screen->syncBanner();
    QCOMPARE(banner->isVisible(), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(banner->text(), text);
    QCOMPARE(banner->waitingText(), waiting);
    // The runs here reached the server: the device is not offline for them.
    QVERIFY(!banner->showsOffline());
}

void TestDashboard::bannerFollowsTheRuns()
{
    Fixture f;
    f.signInWithCompany();
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    SyncStatusBanner *banner = screen->syncBanner();
    QVERIFY(test::waitForDetachedTasks());
    // Set up and no run yet: the company and the document wait; nothing says the device is
    // offline.
    const QString waiting = QStringLiteral("Waiting for sync: 2");
    QCOMPARE(banner->text(), waiting);
    QVERIFY(!banner->showsOffline());

    // A run that cannot reach the server (nothing listens at the address).
    SyncConfigStore &store = f.providers.sync.syncConfigStoreProvider.read();
    test::await(store.setBaseUrl(QStringLiteral("http://127.0.0.1:9")));
    QVERIFY(f.syncFails());
    QVERIFY(f.controller().state().serviceUnreachable);
    QTRY_COMPARE_WITH_TIMEOUT(banner->text(), QStringLiteral("Last sync failed"), Fixture::kWaitMs);
    QCOMPARE(banner->waitingText(), waiting);
    QVERIFY(banner->showsOffline());
    QCOMPARE(banner->offlineText(), QStringLiteral("Offline mode"));

    // The server answers, with a refusal: it was reached.
    test::await(store.setBaseUrl(f.server.baseUrl()));
    // Every reading of the account refuses: the run reads it for the company of the binding
    // its pull settles as well as for the binding itself.
    f.server.script("GET", QStringLiteral("/auth/account"), ScriptedReply{500, {}}, -1);
    QVERIFY(f.syncFails());
    QTRY_VERIFY_WITH_TIMEOUT(!banner->showsOffline(), Fixture::kWaitMs);
    QCOMPARE(banner->text(), QStringLiteral("Last sync failed"));
    QCOMPARE(banner->waitingText(), waiting);
    f.server.clearScripts();

    // A good run sends everything; the banner follows without a reload from outside.
    QVERIFY(!f.syncFails());
    QTRY_COMPARE_WITH_TIMEOUT(banner->text(), QStringLiteral("All data synced"), Fixture::kWaitMs);
    QCOMPARE(banner->waitingText(), QString());
    QVERIFY(!banner->showsOffline());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")).toLongLong(), 0);

    // Signed out, nothing is synchronised any more.
    test::await(f.controller().signOut());
    QTRY_COMPARE_WITH_TIMEOUT(banner->text(), QStringLiteral("Offline mode"), Fixture::kWaitMs);
    QVERIFY(!banner->showsOffline());
}

// A device that signed in to a company without a local one: the dashboard opens before the
// binding's first pull, which makes the company's row. Its name and the row waiting to be
// sent show without the user leaving the dashboard.
void TestDashboard::joinedCompanyArrivesWithItsCounts()
{
    Fixture f;
    f.server.createCompanyAccount(QStringLiteral("engineer@example.com"), kPassword, QStringLiteral("Acme"));
    test::await(f.controller().signIn(f.server.baseUrl(), QStringLiteral("engineer@example.com"), kPassword));
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    // Nothing waits and no run has ended yet: nothing to say.
    QVERIFY(!screen->syncBanner()->isVisible());

    test::await(f.controller().ensureSyncReady());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")).toLongLong(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(screen->brandTitle()->text(), QStringLiteral("Acme"), Fixture::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(screen->syncBanner()->text(), QStringLiteral("Waiting for sync: 1"), Fixture::kWaitMs);
}

void TestDashboard::failedReadIsNoAllSynced()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    const qsizetype journalled = test::await(f.repositories.errorLog().list()).size();
    f.exec(QStringLiteral("ALTER TABLE documents RENAME TO documents_away"));
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->recent(), Recent::Error);
    QCOMPARE(Fixture::counters(screen), QStringList({"—", "—", "—"}));
    QVERIFY(!screen->syncBanner()->isVisible());
    QVERIFY(screen->errorLabel()->isVisible());
    QCOMPARE(screen->errorLabel()->text(), QStringLiteral("Something went wrong. Try again."));
    QCOMPARE(screen->retryButton()->text(), QStringLiteral("Retry"));
    // Reading changes nothing, so a failed read is not journalled.
    QCOMPARE(test::await(f.repositories.errorLog().list()).size(), journalled);

    // The retry reads again (F5 does the same); while the database keeps that read
    // waiting, the refresh ring turns and the failure stays shown.
    f.exec(QStringLiteral("ALTER TABLE documents_away RENAME TO documents"));
    QVERIFY(!screen->refreshIndicator()->isVisible());
    test::await(f.db.hold());
    screen->retryButton()->setFocus();
    QTest::keyClick(screen->retryButton(), Qt::Key_Space);
    QVERIFY(screen->isLoading());
    QVERIFY(screen->refreshIndicator()->isVisible());
    QCOMPARE(screen->recent(), Recent::Error);
    f.db.releaseHold();
    QTRY_COMPARE_WITH_TIMEOUT(screen->recent(), Recent::Cards, Fixture::kWaitMs);
    QVERIFY(!screen->refreshIndicator()->isVisible());
    QCOMPARE(Fixture::counters(screen), QStringList({"1", "0", "1"}));
    QVERIFY(screen->syncBanner()->isVisible());
    QVERIFY(!screen->errorLabel()->isVisible());
    // Focus was on the retry button, which went: it stands on the card now.
    QCOMPARE(QApplication::focusWidget(), screen->recentCards().first());
}

void TestDashboard::readsAgainWhenShownAgain()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->statRow()->drafts()->valueText(), QStringLiteral("1"));

    // Written while another tab shows: choosing the home tab again reads again.
    auto *shell = f.shown<HomeShell>();
    shell->selectTab(NavTab::History);
    const QString second = f.addDocument(DocumentType::WorkOrder, DocumentStatus::Draft, "2026-03-10T11:00:00.000");
    shell->selectTab(NavTab::Home);
    QTRY_COMPARE_WITH_TIMEOUT(screen->statRow()->drafts()->valueText(), QStringLiteral("2"), Fixture::kWaitMs);
    QCOMPARE(Fixture::cardTitles(screen).first(), f.numberOf(second));
    QCOMPARE(screen->data()->waitingForSync, 2);

    // Written while a screen pushed over the shell shows: back on the dashboard, it reads.
    f.router->push(QStringLiteral("/settings"));
    const QString third = f.addDocument(DocumentType::InspectionAct, DocumentStatus::Draft, "2026-03-10T11:30:00.000");
    f.router->pop();
    QTRY_COMPARE_WITH_TIMEOUT(screen->statRow()->drafts()->valueText(), QStringLiteral("3"), Fixture::kWaitMs);
    QCOMPARE(Fixture::cardTitles(screen).first(), f.numberOf(third));
}

void TestDashboard::readsAgainAfterDemoData()
{
    Fixture f;
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(Fixture::counters(screen), QStringList({"0", "0", "0"}));

    // The set's two drafts, written now, show while the dashboard stays in view.
    QVERIFY(test::await(f.demoData().createDemoData()).created);
    QTRY_COMPARE_WITH_TIMEOUT(Fixture::counters(screen), QStringList({"2", "0", "2"}), Fixture::kWaitMs);
    QStringList titles = Fixture::cardTitles(screen);
    titles.sort(); // both written at one instant
    QCOMPARE(titles, QStringList({QStringLiteral("DEMO-DV-2026-001"), QStringLiteral("DEMO-IA-2026-001")}));
    // The set's company is the only one, so the active one.
    QTRY_COMPARE_WITH_TIMEOUT(screen->brandTitle()->text(), QStringLiteral("Kelmor Demo Contractor"), Fixture::kWaitMs);
    // Demo rows are never sent.
    QCOMPARE(screen->data()->waitingForSync, 0);

    QVERIFY(test::await(f.demoData().deleteDemoData()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(Fixture::counters(screen), QStringList({"0", "0", "0"}), Fixture::kWaitMs);
    QCOMPARE(screen->recent(), Recent::Empty);
    QTRY_COMPARE_WITH_TIMEOUT(screen->brandTitle()->text(), QStringLiteral("Kelmor"), Fixture::kWaitMs);
}

void TestDashboard::reloadKeepsTheShownValuesUntilItLands()
{
    Fixture f;
    f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->statRow()->drafts()->valueText(), QStringLiteral("1"));
    const QString newer = f.addDocument(DocumentType::WorkOrder, DocumentStatus::Draft, "2026-03-10T11:00:00.000");

    // F5 reads again. The database keeps the new read waiting: the shown values stay
    // meanwhile and the refresh ring turns.
    QVERIFY(!screen->refreshIndicator()->isVisible());
    test::await(f.db.hold());
    screen->createButton()->setFocus();
    QTest::keyClick(screen->createButton(), Qt::Key_F5);
    QVERIFY(screen->isLoading());
    QVERIFY(screen->refreshIndicator()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(f.db.waitingForHold() > 0, Fixture::kWaitMs);
    QVERIFY(screen->isLoading());
    QCOMPARE(screen->statRow()->drafts()->valueText(), QStringLiteral("1"));
    QCOMPARE(screen->recentCards().size(), 1);
    QVERIFY(screen->syncBanner()->isVisible());
    f.db.releaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), Fixture::kWaitMs);
    QVERIFY(!screen->refreshIndicator()->isVisible());
    QCOMPARE(screen->statRow()->drafts()->valueText(), QStringLiteral("2"));
    QCOMPARE(Fixture::cardTitles(screen).first(), f.numberOf(newer));
}

void TestDashboard::todayIsTheStoredCalendarDate_data()
{
    QTest::addColumn<QString>("updatedAt");
    QTest::addColumn<bool>("today");

    QTest::newRow("23:59 yesterday") << "2026-03-09T23:59:00.000" << false;
    QTest::newRow("00:01 today") << "2026-03-10T00:01:00.000" << true;
    QTest::newRow("later today") << "2026-03-10T23:59:59.999" << true;
    QTest::newRow("today a year ago") << "2025-03-10T12:00:00.000" << false;
    // A time with a zone counts by the date written, whatever the local zone makes of it.
    QTest::newRow("Z, written today") << "2026-03-10T00:30:00Z" << true;
    QTest::newRow("behind UTC, written yesterday") << "2026-03-09T23:30:00.000-11:00" << false;
    QTest::newRow("ahead of UTC, written today") << "2026-03-10T00:30:00.000+13:00" << true;
}

void TestDashboard::todayIsTheStoredCalendarDate()
{
    QFETCH(QString, updatedAt);
    QFETCH(bool, today);
    DocumentGlance glance;
    glance.updatedAt = parseIsoDateTime(updatedAt);
    QVERIFY(glance.updatedAt.isValid());
    QCOMPARE(countDocuments({glance}, kNow).today, today ? 1 : 0);
}

void TestDashboard::relativeTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("59 s") << "en" << qint64(59) << "just now";
    QTest::newRow("59 min") << "en" << qint64(59 * 60) << "59 min ago";
    QTest::newRow("60 min") << "en" << qint64(60 * 60) << "1 h ago";
    QTest::newRow("23 h 59") << "en" << qint64(23 * 3600 + 59 * 60) << "23 h ago";
    QTest::newRow("24 h") << "en" << qint64(24 * 3600) << "yesterday";
    QTest::newRow("47 h 59") << "en" << qint64(47 * 3600 + 59 * 60) << "yesterday";
    QTest::newRow("48 h") << "en" << qint64(48 * 3600) << "08.03.2026";
    QTest::newRow("in the future") << "en" << qint64(-3600) << "just now";
    QTest::newRow("ru 59 s") << "ru" << qint64(59) << QString::fromUtf8("сейчас");
    QTest::newRow("ru 59 min") << "ru" << qint64(59 * 60) << QString::fromUtf8("59 мин назад");
    QTest::newRow("ru 23 h 59") << "ru" << qint64(23 * 3600 + 59 * 60) << QString::fromUtf8("23 ч назад");
    QTest::newRow("ru 24 h") << "ru" << qint64(24 * 3600) << QString::fromUtf8("вчера");
}

void TestDashboard::relativeTime()
{
    QFETCH(QString, locale);
    QFETCH(qint64, ageSeconds);
    QFETCH(QString, expected);
    const test::ScopedLanguage language(locale);
    QCOMPARE(kelmor::relativeTime(appTranslate(), kNow.addSecs(-ageSeconds), kNow), expected);
}

void TestDashboard::updateBanner_data()
{
    QTest::addColumn<QByteArray>("feed"); // empty: the server has none
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("text"); // empty: no banner
    QTest::addColumn<QString>("opened"); // "{base}" stands for the service address

    QTest::newRow("newer version") << QByteArray(R"({"platforms":{"windows":{"version":"1.3.0"}}})") << "1.2.9"
                                   << "Доступна версия 1.3.0. Нажмите, чтобы открыть страницу загрузок."
                                   << "{base}/download";
    QTest::newRow("markup stays text") << QByteArray(R"({"platforms":{"windows":{"version":"<b>9</b>"}}})")
                                       << "1.2.9"
                                       << "Доступна версия <b>9</b>. Нажмите, чтобы открыть страницу загрузок."
                                       << "{base}/download";
    QTest::newRow("a local file as page")
        << QByteArray(R"({"platforms":{"windows":{"version":"2.0"}},"page":"file:///tmp/x"})") << "1.2.9"
        << "Доступна версия 2.0. Нажмите, чтобы открыть страницу загрузок."
        << "{base}/download";
    QTest::newRow("an https page") << QByteArray(R"({"platforms":{"windows":{"version":"2.0"}},"page":"https://x.example/d"})")
                                   << "1.2.9" << "Доступна версия 2.0. Нажмите, чтобы открыть страницу загрузок."
                                   << "https://x.example/d";
    QTest::newRow("up to date") << QByteArray(R"({"platforms":{"windows":{"version":"1.3.0"}}})") << "1.3" << ""
                                << "";
    QTest::newRow("no feed") << QByteArray() << "1.2.9" << "" << "";
}

void TestDashboard::updateBanner()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, running);
    QFETCH(QString, text);
    QFETCH(QString, opened);

    test::ScopedLanguage language;
    Fixture f(kSlowCheckLimit);
    QCoreApplication::setApplicationVersion(running);
    if (!feed.isEmpty())
        f.feed(feed);
    // The user's own sync server is never asked for the feed.
    test::TestSyncServer userServer;
    test::await(f.providers.sync.syncConfigStoreProvider.read().setBaseUrl(userServer.baseUrl()));
    language.set(QStringLiteral("en"));

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    UpdateStatusHolder &updates = f.providers.core.updateStatusProvider.read();
    QTRY_VERIFY_WITH_TIMEOUT(updates.state() == UpdateStatusHolder::State::Done && !updates.isChecking(),
                             int(kSlowCheckLimit.count()) + Fixture::kWaitMs);
    UpdateBanner *banner = screen->updateBanner();
    QCOMPARE(banner->isVisible(), !text.isEmpty());
    QCOMPARE(f.server.requestsTo(kFeed).size(), 1);
    QVERIFY(userServer.requests().isEmpty());
    if (text.isEmpty())
        return;
    // Russian in both languages; the feed's text is never read as markup.
    QCOMPARE(banner->text(), text);
    QCOMPARE(banner->findChild<QLabel *>(QStringLiteral("dashboardUpdateText"))->textFormat(), Qt::PlainText);

    banner->setFocus();
    QTest::keyClick(banner, Qt::Key_Space);
    QCOMPARE(f.opener->opened, QList<QUrl>{QUrl(QString(opened).replace(QStringLiteral("{base}"), f.server.baseUrl()))});
    QTest::keyClick(banner, Qt::Key_Return);
    QCOMPARE(f.opener->opened.size(), 2);
}

void TestDashboard::noBannerAndNoGapWhileChecking()
{
    Fixture f;
    // The feed's answer is held until the screen was seen while the check runs.
    f.providers.core.updateCheckerProvider.overrideWith(std::make_unique<UpdateChecker>(
        UpdateChecker::Options{[&f] { return f.providers.core.serviceBaseUrl(); }, {}, 15s}));
    ScriptedReply feed{200, R"({"platforms":{"windows":{"version":"1.3.0"}}})"};
    feed.answerGate = std::make_shared<RequestGate>();
    f.server.script("GET", kFeed, feed);
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    UpdateStatusHolder &updates = f.providers.core.updateStatusProvider.read();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requestsTo(kFeed).size(), 1, Fixture::kWaitMs);
    QVERIFY(updates.isChecking());
    QCOMPARE(updates.state(), UpdateStatusHolder::State::Loading);
    QVERIFY(!screen->updateBanner()->isVisible());
    // The synchronisation banner stands first, at the column's top margin.
    QTRY_VERIFY_WITH_TIMEOUT(screen->syncBanner()->isVisible(), Fixture::kWaitMs);
    QCOMPARE(screen->syncBanner()->y(), 16);
    feed.answerGate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!updates.isChecking(), Fixture::kWaitMs);
    QVERIFY(screen->updateBanner()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(screen->syncBanner()->y() > screen->updateBanner()->geometry().bottom(), Fixture::kWaitMs);
}

void TestDashboard::brandTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logoType"); // empty: no logo
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("optimisedGone");
    QTest::addColumn<QSize>("shown"); // empty: the text title
    QTest::addColumn<QString>("text");

    QTest::newRow("vertical") << "Acme" << "vertical" << QSize(100, 400) << false << QSize(16, 64) << "Acme";
    QTest::newRow("square") << "Acme" << "square" << QSize(300, 300) << false << QSize(48, 48) << "Acme";
    QTest::newRow("horizontal") << "Acme" << "horizontal" << QSize(800, 100) << false << QSize(160, 20) << "Acme";
    QTest::newRow("unknown, small") << "Acme" << "unknown" << QSize(24, 24) << false << QSize(48, 48) << "Acme";
    QTest::newRow("optimised file gone") << "Acme" << "square" << QSize(300, 300) << true << QSize() << "Acme";
    QTest::newRow("blank name, no logo") << "   " << "" << QSize() << false << QSize() << "Kelmor";
}

void TestDashboard::brandTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, logoType);
    QFETCH(QSize, picture);
    QFETCH(bool, optimisedGone);
    QFETCH(QSize, shown);
    QFETCH(QString, text);

    Fixture f;
    CompanyProfileChanges changes;
    changes.makeActive = true;
    if (!logoType.isEmpty()) {
        changes.logoOriginalPath = f.logoFile(QStringLiteral("original.png"), picture);
        changes.logoOptimizedPath = f.logoFile(QStringLiteral("optimised.png"), picture);
        changes.logoType = companyLogoTypeFromStorage(logoType);
        if (optimisedGone)
            QFile::remove(*changes.logoOptimizedPath);
    }
    const QString id =
        test::await(f.repositories.companyProfiles().save(std::nullopt, QStringLiteral("Placeholder"), changes));
    f.exec(QStringLiteral("UPDATE companies SET name = ? WHERE id = ?"), {name, id});

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    DashboardBrandTitle *title = screen->brandTitle();
    QCOMPARE(title->showsLogo(), !shown.isEmpty());
    QCOMPARE(title->logoSize(), shown.isEmpty() ? QSize() : shown);
    QCOMPARE(title->textLabel()->isVisible(), shown.isEmpty());
    QCOMPARE(title->text(), text);
}

void TestDashboard::brandFollowsTheActiveCompany()
{
    Fixture f;
    auto &companies = f.repositories.companyProfiles();
    const QString acme = test::await(companies.save(std::nullopt, QStringLiteral("Acme"), {.makeActive = true}));
    CompanyProfileChanges withLogo;
    withLogo.logoOriginalPath = f.logoFile(QStringLiteral("original.png"), QSize(300, 300));
    withLogo.logoOptimizedPath = f.logoFile(QStringLiteral("optimised.png"), QSize(300, 300));
    withLogo.logoType = CompanyLogoType::Square;
    const QString borealis = test::await(companies.save(std::nullopt, QStringLiteral("Borealis"), withLogo));

    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    DashboardBrandTitle *title = screen->brandTitle();
    QCOMPARE(title->text(), QStringLiteral("Acme"));
    QVERIFY(!title->showsLogo());

    // "Make active" on the company tab; the home tab chosen again shows the company now
    // active: its logo, and its name where it has none.
    auto *shell = f.shown<HomeShell>();
    auto *list = qobject_cast<CompaniesScreen *>(shell->tabScreen(NavTab::Company));
    QVERIFY(list);
    for (const auto &[id, name, logo] : {std::tuple{borealis, QStringLiteral("Borealis"), QSize(48, 48)},
                                         std::tuple{acme, QStringLiteral("Acme"), QSize()}}) {
        shell->selectTab(NavTab::Company);
        QTRY_COMPARE_WITH_TIMEOUT(list->rows().size(), 2, Fixture::kWaitMs);
        QVERIFY(Fixture::makeActive(list, id));
        QTRY_COMPARE_WITH_TIMEOUT(list->rows().first()->profile().id, id, Fixture::kWaitMs);
        shell->selectTab(NavTab::Home);
        QTRY_COMPARE_WITH_TIMEOUT(title->text(), name, Fixture::kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(title->logoSize(), logo, Fixture::kWaitMs);
        QCOMPARE(title->showsLogo(), !logo.isEmpty());
    }
}

void TestDashboard::titleTakesTheBarsRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("refreshing");

    QTest::newRow("1400 px") << 1400 << false;
    QTest::newRow("1400 px, reading again") << 1400 << true;
    QTest::newRow("400 px") << 400 << false;
    QTest::newRow("400 px, reading again") << 400 << true;
}

// The company's name takes the width the bar leaves beside what else it holds: whole
// when that room holds it, else on two lines elided to the room, never cut by what stands
// beside it.
void TestDashboard::titleTakesTheBarsRoom()
{
    QFETCH(int, width);
    QFETCH(bool, refreshing);

    test::ScopedLanguage language;
    language.set(QStringLiteral("ru"));
    Fixture f;
    const QString name = QStringLiteral("ООО «Северо-Западная сервисная компания гидравлического оборудования»");
    test::await(f.repositories.companyProfiles().save(std::nullopt, name, {.makeActive = true}));
    DashboardScreen *screen = f.open(width);
    QVERIFY(screen);
    if (refreshing) {
        test::await(f.db.hold());
        screen->createButton()->setFocus();
        QTest::keyClick(screen->createButton(), Qt::Key_F5);
        QVERIFY(screen->refreshIndicator()->isVisible());
    }
    KelmorAppBar *bar = screen->appBar();
    ClampedLabel *title = screen->brandTitle()->textLabel();
    // Without a refresh asked for, the ring of the first load has gone before the room is
    // measured; the bar's layout then has to settle around what it still holds.
    if (!refreshing)
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && !screen->refreshIndicator()->isVisible(), Fixture::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bar->width() == screen->width() && title->width() > 0, Fixture::kWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(title->text(), name);

    // The title's room: from where it starts to what stands after it in the bar.
    const int left = title->mapTo(bar, QPoint(0, 0)).x();
    const int right = left + title->width();
    int end = bar->width() - bar->layout()->contentsMargins().right();
    if (refreshing) {
        QWidget *ring = screen->refreshIndicator();
        QCOMPARE(ring->width(), ring->sizeHint().width());
        end = ring->mapTo(bar, QPoint(0, 0)).x();
    }
    QVERIFY(right <= end);
    const bool fits = wholeTextWidth(title->font(), name) <= end - left;
    // 1400 px hold the name, 400 px do not: the rows test both.
    QCOMPARE(fits, width == 1400);
    const QStringList lines = title->shownLines();
    if (fits) {
        QVERIFY2(!title->isElided(), qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(lines, QStringList{name});
    } else {
        // Two lines elided to the whole room: nothing but the spacing of the layouts after it.
        const int spacing = bar->layout()->spacing() + screen->brandTitle()->layout()->spacing();
        QVERIFY2(end - right <= spacing, qPrintable(QStringLiteral("%1 px unused").arg(end - right)));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        for (const QString &line : lines)
            QVERIFY(QFontMetrics(title->font()).horizontalAdvance(line) <= title->contentsRect().width());
        // The bar grows to hold both lines.
        QTRY_VERIFY2_WITH_TIMEOUT(title->height() >= 2 * title->fontMetrics().lineSpacing(),
                                  qPrintable(QStringLiteral("%1 px in a bar of %2").arg(title->height()).arg(bar->height())),
                                  Fixture::kWaitMs);
        QVERIFY(title->mapTo(bar, QPoint(0, title->height())).y() <= bar->height());
    }
    if (refreshing)
        f.db.releaseHold();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), Fixture::kWaitMs);
}

void TestDashboard::keyboardReachesEveryAction()
{
    Fixture f;
    const QString id = f.addDocument(DocumentType::DefectReport, DocumentStatus::Draft, "2026-03-10T10:00:00.000");
    DashboardScreen *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->recentCards().size(), 1);

    const auto landsOn = [&](QWidget *control, Qt::Key key, const QString &location) {
        control->setFocus();
        if (!control->hasFocus())
            return false;
        QTest::keyClick(control, key);
        const bool landed = f.router->currentLocation() == location;
        if (!landed)
            qWarning() << "landed on" << f.router->currentLocation();
        f.router->go(QStringLiteral("/dashboard"));
        screen = qobject_cast<DashboardScreen *>(f.shown<HomeShell>()->tabScreen(NavTab::Home));
        return landed && QTest::qWaitFor([&] { return !screen->isLoading(); }, Fixture::kWaitMs);
    };
    QVERIFY(landsOn(screen->createButton(), Qt::Key_Return, QStringLiteral("/documents/new")));
    QVERIFY(landsOn(screen->recentHeader()->actionButton(), Qt::Key_Space, QStringLiteral("/documents/history")));
    QVERIFY(landsOn(screen->recentCards().first(), Qt::Key_Return,
                    QStringLiteral("/documents/") + id + QStringLiteral("/preview?source=history")));

    // Tab goes from the create button to "All history" and on to the cards.
    screen->createButton()->setFocus();
    QTest::keyClick(screen->createButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->recentHeader()->actionButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->recentCards().first());
}

void TestDashboard::labelsElideAtTheNarrowestWidth()
{
    test::ScopedLanguage language;
    Fixture f;
    test::await(f.repositories.companyProfiles().save(
        std::nullopt, QStringLiteral("Общество с ограниченной ответственностью «Северный горно-обогатительный сервис»"),
        {.makeActive = true}));
    language.set(QStringLiteral("ru"));
    DashboardScreen *screen = f.open(400);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->width() > 0 && screen->width() <= 400, Fixture::kWaitMs);
    const auto rightEdge = [screen](QWidget *widget) { return widget->mapTo(screen, QPoint(widget->width(), 0)).x(); };
    ClampedLabel *title = screen->brandTitle()->textLabel();
    QVERIFY(rightEdge(title) <= screen->width());
    QCOMPARE(title->shownLines().size(), 2);
    QVERIFY(title->shownLines().last().endsWith(QChar(0x2026)));
    for (StatCard *card : {screen->statRow()->drafts(), screen->statRow()->ready(), screen->statRow()->today()}) {
        QVERIFY(rightEdge(card) <= screen->width());
        QVERIFY(rightEdge(card->label()) <= screen->width());
        const QString shown = card->label()->shownText();
        QVERIFY(shown == card->label()->text() || shown.endsWith(QChar(0x2026)));
    }
    QVERIFY(rightEdge(screen->createButton()) <= screen->width());

}

void TestDashboard::numbersStatusesAndNoteStayWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::newRow("ru, 400") << "ru" << 400;
    QTest::newRow("en, 400") << "en" << 400;
    QTest::newRow("ru, 1400") << "ru" << 1400;
}

void TestDashboard::numbersStatusesAndNoteStayWhole()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    test::ScopedLanguage shownLanguage;
    Fixture f;
    const QString client = test::await(f.repositories.directories().save(
        QStringLiteral("clients"),
        {{QStringLiteral("name"), QStringLiteral("ООО «Северный горно-обогатительный сервис и ремонт»")}}));
    // Long numbers and the longest status labels of both languages.
    const QList<std::tuple<DocumentType, DocumentStatus, QString>> documents{
        {DocumentType::WorkCompletionAct, DocumentStatus::WaitingForSync, QStringLiteral("WCA-2026-000123")},
        {DocumentType::InspectionAct, DocumentStatus::PdfGenerated, QStringLiteral("IA-2026-0004567")},
        {DocumentType::WorkOrder, DocumentStatus::Synced, QStringLiteral("WO-2026-0000789")},
        {DocumentType::DefectReport, DocumentStatus::ReadyForReview, QStringLiteral("DV-2026-0012345")}};
    int minute = 0;
    for (const auto &[type, status, number] : documents) {
        const QString id = f.addDocument(type, status, QStringLiteral("2026-03-10T11:%1:00.000").arg(++minute, 2, 10, QChar(u'0')),
                                         {{QStringLiteral("client_id"), client}});
        f.exec(QStringLiteral("UPDATE documents SET document_number = ? WHERE id = ?"), {number, id});
    }
    // A run that could not reach the server: the failure, the count under it and the note.
    f.signInWithCompany();
    test::await(f.providers.sync.syncConfigStoreProvider.read().setBaseUrl(QStringLiteral("http://127.0.0.1:9")));
    QVERIFY(f.syncFails());
    shownLanguage.set(language);
    DashboardScreen *screen = f.open(width);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->width() > 0 && screen->width() <= width, Fixture::kWaitMs);
    QCOMPARE(screen->recentCards().size(), 4);

    for (AppListCard *card : screen->recentCards()) {
        const QString number = card->titleLabel()->text();
        QVERIFY2(number.size() >= 14, qPrintable(number));
        // The number whole; the type and the client give way.
        QTRY_VERIFY2_WITH_TIMEOUT(!card->titleLabel()->isElided(), qPrintable(card->titleLabel()->shownText()),
                                  Fixture::kWaitMs);
        // The card is as tall as what it holds, the chip under the texts or beside them.
        QTRY_COMPARE_WITH_TIMEOUT(card->height(), card->heightForWidth(card->width()), Fixture::kWaitMs);
        if (width == 400)
            QVERIFY(card->subtitleLabel()->isElided());
        // The status chip keeps its whole label and stays on the card.
        auto *chip = card->findChild<StatusChip *>();
        QVERIFY(chip);
        QCOMPARE(chip->width(), chip->sizeHint().width());
        const QRect chipRect(chip->mapTo(card, QPoint(0, 0)), chip->size());
        QVERIFY2(card->rect().contains(chipRect), qPrintable(number));
        QVERIFY(!chipRect.intersects(card->titleLabel()->geometry()));
        QVERIFY(card->mapTo(screen, QPoint(card->width(), 0)).x() <= screen->width());
    }

    // The failure and the count under it whole, and the offline note too: under them when
    // all do not fit on one line.
    SyncStatusBanner *banner = screen->syncBanner();
    auto *text = banner->findChild<ElidedLabel *>(QStringLiteral("dashboardSyncText"));
    auto *count = banner->findChild<ElidedLabel *>(QStringLiteral("dashboardSyncWaiting"));
    auto *offline = banner->findChild<ElidedLabel *>(QStringLiteral("dashboardOfflineText"));
    QTRY_VERIFY_WITH_TIMEOUT(offline->isVisible() && offline->width() > 0, Fixture::kWaitMs);
    QVERIFY(count->isVisible());
    // Where the note goes follows from the texts' widths in their own fonts: under the
    // count when they are wider together than the room, beside it when they fit with
    // more than the gap between them to spare. The room is what the texts and the note
    // span: the note ends the line beside them, the texts take the line above it.
    QTRY_VERIFY_WITH_TIMEOUT(text->width() > 0 && count->width() > 0, Fixture::kWaitMs);
    const int textsNeed = std::max(wholeTextWidth(text->font(), text->text()), wholeTextWidth(count->font(), count->text()));
    const int noteNeed = wholeTextWidth(offline->font(), offline->text());
    constexpr int kMoreThanTheGap = 24;
    const auto room = [&] {
        const int right = std::max({text->geometry().right(), count->geometry().right(), offline->geometry().right()});
        return right - text->geometry().left() + 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(banner->isOfflineBelow() == (offline->geometry().top() > count->geometry().bottom()),
                             Fixture::kWaitMs);
    const bool noteBelow = banner->isOfflineBelow();
    if (textsNeed + noteNeed > room())
        QVERIFY2(noteBelow, qPrintable(QStringLiteral("%1 + %2 > %3").arg(textsNeed).arg(noteNeed).arg(room())));
    else if (textsNeed + noteNeed + kMoreThanTheGap <= room())
        QVERIFY2(!noteBelow, qPrintable(QStringLiteral("%1 + %2 < %3").arg(textsNeed).arg(noteNeed).arg(room())));
    QCOMPARE(text->shownText(), text->text());
    QCOMPARE(count->shownText(), count->text());
    QTRY_COMPARE_WITH_TIMEOUT(offline->shownText(), offline->text(), Fixture::kWaitMs);
    const QRect textRect = text->geometry();
    const QRect countRect = count->geometry();
    const QRect noteRect = offline->geometry();
    QVERIFY(banner->rect().contains(noteRect));
    QVERIFY(countRect.top() > textRect.bottom());
    QCOMPARE(countRect.left(), textRect.left());
    if (noteBelow) {
        QVERIFY(noteRect.top() > countRect.bottom());
        QCOMPARE(noteRect.left(), textRect.left());
    } else {
        QVERIFY(qAbs(noteRect.center().y() - textRect.united(countRect).center().y()) <= 1);
        QVERIFY(noteRect.left() > qMax(textRect.right(), countRect.right()));
    }
}

QTEST_MAIN(TestDashboard)
#include "test_dashboard.moc"
