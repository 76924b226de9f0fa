/*
 * Checks when a sync starts by itself and what such a run leaves behind. AutoSyncPolicy answers
 * from connection, mode and trigger; AutoSyncCoordinator feeds it the stored mode and the reported
 * connection, keeps automatic starts 45 seconds apart and hands accepted runs to SyncController,
 * whose state the tests read. Except for the test of ConnectivitySource alone, each test builds a
 * fresh Fixture holding these objects, a temporary database and a local test server. Some tests
 * fire triggers directly; others call start() and let connection reports or lifecycle changes
 * cause them, which happens asynchronously, so they wait before counting.
 */
#include "core/database/app_database.h"
#include "core/platform/connectivity_source.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/application/auto_sync_coordinator.h"
#include "features/sync/application/auto_sync_policy.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;
using namespace std::chrono_literals;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

// What a run without a session leaves as the controller's error. The test compares the whole text,
// so a new wording must be entered here too.
const QString kNotSignedIn = QStringLiteral("Войдите в аккаунт в разделе «Синхронизация».");

// Members are built from top to bottom and destroyed in reverse, and several hold references to
// earlier ones, so their order matters. Nobody is signed in at first: a run that starts ends in an
// error, which the tests take as proof that it reached the controller.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};
    SyncSessionGate gate;
    CompanyProfileRepository companies{db};
    // The update check reads the test server's feed.
    UpdateChecker checker{{[this] { return server.baseUrl(); }, [] { return QStringLiteral("1.2.0"); }}};
    UpdateStatusHolder updates{[this] { return checker.check(); }};
    QSignalSpy checksRequested{&updates, &UpdateStatusHolder::invalidated};
    // The service below takes the address while it is being constructed, so the server must stay
    // above it. The checker further up asks through a lambda instead, which must not be called
    // before this member exists.
    test::TestSyncServer server;
    SyncService service{db, store, &gate,
                        [folder = root.filePath(QStringLiteral("sync_blobs"))]() -> QCoro::Task<QString> { co_return folder; },
                        server.baseUrl()};
    SyncController controller{service, store, companies, &gate, &updates, [] { return QStringLiteral("test-host"); }};
    ConnectivitySource connectivity;
    // The time the coordinator sees. It stands still until a test adds to it, so the spacing can
    // be checked to the millisecond without real waiting.
    std::chrono::milliseconds now{1'000'000};
    AutoSyncCoordinator coordinator{store, [this]() -> SyncController & { return controller; }, connectivity};
    QSignalSpy triggers{&coordinator, &AutoSyncCoordinator::triggered};

    Fixture()
    {
        coordinator.setClock([this] { return now; });
    }

    ~Fixture()
    {
        // Runs started without waiting end before their collaborators go.
        QVERIFY(test::waitForDetachedTasks());
    }

    void setMode(SyncMode mode) { test::await(store.setSyncMode(mode)); }

    // Delivers one trigger and returns whether it started a run, taken from the second argument of
    // the signal. The await covers the run as well, so callers can read the controller's state
    // straight afterwards.
    bool fire(SyncTrigger trigger)
    {
        const int before = triggers.count();
        test::await(coordinator.trigger(trigger));
        // QVERIFY returns without a value and cannot be used in a function that returns bool. With
        // no signal at all, last() below would read from an empty list.
        if (triggers.count() != before + 1)
            qFatal("a trigger must decide exactly once");
        return triggers.last().at(1).toBool();
    }

    // The triggers of one kind decided so far, and how many of them started a run.
    QPair<int, int> decided(SyncTrigger kind) const
    {
        int all = 0;
        int started = 0;
        for (const QList<QVariant> &call : triggers) {
            if (call.at(0).value<SyncTrigger>() != kind)
                continue;
            ++all;
            // A dropped trigger counts in the first number only: two signals of this kind, one
            // true and one false, give {2, 1}.
            started += call.at(1).toBool() ? 1 : 0;
        }
        return {all, started};
    }
};

using Kinds = ConnectionKinds;
// None is a kind of its own and differs from the empty set; the policy rows cover both, and
// neither lets a run start.
const Kinds kNone{ConnectionKind::None};
const Kinds kWifi{ConnectionKind::Wifi};
const Kinds kEthernet{ConnectionKind::Ethernet};
const Kinds kMobile{ConnectionKind::Mobile};
const Kinds kUnknown{ConnectionKind::Unknown};

} // namespace

// Test columns are stored and fetched through Qt's meta-type system.
Q_DECLARE_METATYPE(SyncMode)

class TestAutoSync : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the first test. The spies keep signal arguments as QVariant, so
    // the types have to be known by then.
    void initTestCase()
    {
        qRegisterMetaType<SyncTrigger>();
        qRegisterMetaType<ConnectionKinds>();
    }
    void policy_data();
    void policy();
    void spacing_data();
    void spacing();
    void manualRunsDoNotCountForTheSpacing();
    void automaticRunShowsInTheController();
    void networkReturn_data();
    void networkReturn();
    void intervalTimerFollowsModeAndLifecycle();
    void disposeStopsObserving();
    void repeatedReportIsNotRepeated();
};

// Four events with six combinations each give 24 rows; eight single cases follow for mixed or
// missing kinds and for the timer's tick.
void TestAutoSync::policy_data()
{
    QTest::addColumn<SyncMode>("mode");
    QTest::addColumn<SyncTrigger>("trigger");
    QTest::addColumn<Kinds>("kinds");
    QTest::addColumn<bool>("runs");
    const QList<SyncTrigger> events{SyncTrigger::AppResume, SyncTrigger::NetworkRegained,
                                    SyncTrigger::DocumentCompleted, SyncTrigger::DataRestored};
    for (const SyncTrigger event : events) {
        // The number of the enum value keeps the row names distinct, so a failure tells which
        // event it belongs to.
        const QByteArray name = QByteArray::number(int(event));
        QTest::newRow("manual never, event " + name) << SyncMode::Manual << event << kWifi << false;
        QTest::newRow("smart on mobile, event " + name) << SyncMode::SmartAuto << event << kMobile << true;
        QTest::newRow("smart offline, event " + name) << SyncMode::SmartAuto << event << kNone << false;
        QTest::newRow("wifi-only on ethernet, event " + name) << SyncMode::WifiOnly << event << kEthernet << true;
        QTest::newRow("wifi-only on mobile, event " + name) << SyncMode::WifiOnly << event << kMobile << false;
        QTest::newRow("interval on unknown kind, event " + name) << SyncMode::Interval << event << kUnknown << true;
    }
    // One wifi connection in the set is enough, even with mobile beside it.
    QTest::newRow("wifi-only on wifi and mobile")
        << SyncMode::WifiOnly << SyncTrigger::AppResume << Kinds{ConnectionKind::Mobile, ConnectionKind::Wifi} << true;
    // An unknown kind counts as online but not as wifi: interval mode runs on it, this mode does
    // not.
    QTest::newRow("wifi-only, kind unknown") << SyncMode::WifiOnly << SyncTrigger::AppResume << kUnknown << false;
    QTest::newRow("tick in manual") << SyncMode::Manual << SyncTrigger::IntervalTimer << kWifi << false;
    // The tick belongs to interval mode alone; smart and wifi-only refuse it even with wifi up.
    QTest::newRow("tick in smart") << SyncMode::SmartAuto << SyncTrigger::IntervalTimer << kWifi << false;
    QTest::newRow("tick in wifi-only") << SyncMode::WifiOnly << SyncTrigger::IntervalTimer << kWifi << false;
    QTest::newRow("tick in interval") << SyncMode::Interval << SyncTrigger::IntervalTimer << kMobile << true;
    QTest::newRow("tick in interval offline") << SyncMode::Interval << SyncTrigger::IntervalTimer << kNone << false;
    QTest::newRow("no kinds at all") << SyncMode::SmartAuto << SyncTrigger::AppResume << Kinds{} << false;
}

void TestAutoSync::policy()
{
    QFETCH(SyncMode, mode);
    QFETCH(SyncTrigger, trigger);
    QFETCH(Kinds, kinds);
    QFETCH(bool, runs);
    // The bare rule comes first, so a failure here points at the policy and one further down at
    // what the coordinator feeds it.
    QCOMPARE(AutoSyncPolicy::shouldSync(isOnline(kinds), isWifi(kinds), mode, trigger), runs);

    // The coordinator decides the same from the stored mode and the reported connection,
    // and a run it starts reaches the controller.
    Fixture f;
    f.setMode(mode);
    f.connectivity.report(kinds);
    QCOMPARE(f.fire(trigger), runs);
    // A refused trigger leaves the initial Idle, while a started run has no session and ends in
    // Error.
    QCOMPARE(f.controller.state().phase, runs ? SyncPhase::Error : SyncPhase::Idle);
}

void TestAutoSync::spacing_data()
{
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<SyncTrigger>("second");
    QTest::addColumn<bool>("runs");
    // The limit itself already allows a run: after a first start at 1,000,000 ms, a trigger at
    // 1,044,900 is dropped and one at 1,045,000 runs.
    QTest::newRow("44.9 s later") << 44'900 << SyncTrigger::DocumentCompleted << false;
    QTest::newRow("45.0 s later") << 45'000 << SyncTrigger::DocumentCompleted << true;
    QTest::newRow("same moment") << 0 << SyncTrigger::DocumentCompleted << false;
    QTest::newRow("ten minutes later") << 600'000 << SyncTrigger::DocumentCompleted << true;
    // Restored data may be behind the server: their run waits for no spacing.
    QTest::newRow("a restore at the same moment") << 0 << SyncTrigger::DataRestored << true;
}

void TestAutoSync::spacing()
{
    QFETCH(int, afterMs);
    QFETCH(SyncTrigger, second);
    QFETCH(bool, runs);
    Fixture f;
    QSignalSpy states(&f.controller, &SyncController::stateChanged);
    // No mode is stored and no connection reported, so this also relies on the defaults letting a
    // resume start a run.
    QVERIFY(f.fire(SyncTrigger::AppResume));
    const int afterFirst = states.count();
    QVERIFY(afterFirst >= 1);

    f.now += std::chrono::milliseconds(afterMs);
    QCOMPARE(f.fire(second), runs);
    // A dropped trigger leaves the controller alone; it is not run later either.
    QCOMPARE(states.count() > afterFirst, runs);
    QVERIFY(test::waitForDetachedTasks());
    // With the detached work finished there are still just the two fired triggers, so a dropped
    // one was not tried again.
    QCOMPARE(f.triggers.count(), 2);
}

void TestAutoSync::manualRunsDoNotCountForTheSpacing()
{
    Fixture f;
    try {
        test::await(f.controller.syncNow());
    } catch (const std::exception &) {
        // No session: the run fails; only its timing matters here.
    }
    f.now += 10s;
    // Only 10 s have passed since the manual run, yet this one starts: the spacing is measured
    // from automatic starts.
    QVERIFY(f.fire(SyncTrigger::DocumentCompleted));
    // A failed automatic run still counts: the next trigger 10 s later is dropped.
    f.now += 10s;
    QVERIFY(!f.fire(SyncTrigger::AppResume));
    QCOMPARE(f.controller.state().error.value_or(QString()), kNotSignedIn);
}

void TestAutoSync::automaticRunShowsInTheController()
{
    Fixture f;
    f.server.createCompanyAccount(QStringLiteral("auto@example.com"), QStringLiteral("password-1"),
                                  QStringLiteral("Acme"));
    test::await(f.controller.signIn(f.server.baseUrl(), QStringLiteral("auto@example.com"), QStringLiteral("password-1")));
    CompanyProfileChanges changes;
    changes.makeActive = true;
    test::await(f.companies.save(std::nullopt, QStringLiteral("Acme"), changes));

    QVERIFY(f.fire(SyncTrigger::DocumentCompleted));
    const SyncState state = f.controller.state();
    // Idle would also fit a run that never started, so the summary, the time and the server's
    // record of a pull are checked with it.
    QCOMPARE(state.phase, SyncPhase::Idle);
    QVERIFY(state.summary);
    QVERIFY(state.lastSyncedAt);
    QVERIFY(!f.server.requestsTo(QStringLiteral("/sync/pull")).isEmpty());
}

void TestAutoSync::networkReturn_data()
{
    QTest::addColumn<QList<Kinds>>("reports");
    QTest::addColumn<int>("decided");
    QTest::addColumn<int>("started");
    // Before any report the source counts as connected, so a first report of wifi is no return.
    QTest::newRow("first report after start") << QList<Kinds>{kWifi} << 0 << 0;
    QTest::newRow("on, off, on") << QList<Kinds>{kWifi, kNone, kWifi} << 1 << 1;
    QTest::newRow("off, then ethernet") << QList<Kinds>{kNone, kEthernet} << 1 << 1;
    QTest::newRow("wifi to wifi and mobile")
        << QList<Kinds>{kWifi, Kinds{ConnectionKind::Wifi, ConnectionKind::Mobile}} << 0 << 0;
    QTest::newRow("two reports with connection") << QList<Kinds>{kWifi, kEthernet} << 0 << 0;
    // The second return comes within 45 s of the first automatic start.
    QTest::newRow("two outages") << QList<Kinds>{kNone, kWifi, kNone, kWifi} << 2 << 1;
}

void TestAutoSync::networkReturn()
{
    QFETCH(QList<Kinds>, reports);
    QFETCH(int, decided);
    QFETCH(int, started);
    Fixture f;
    f.coordinator.start();
    f.coordinator.start(); // a second start subscribes nothing more
    for (const Kinds &kinds : reports) {
        f.connectivity.report(kinds);
        // Each return is decided, and its run ended, before the next report comes.
        QVERIFY(test::waitForDetachedTasks());
    }
    // A double subscription would show in the first number, a missing spacing in the second.
    QCOMPARE(f.decided(SyncTrigger::NetworkRegained), qMakePair(decided, started));
}

void TestAutoSync::intervalTimerFollowsModeAndLifecycle()
{
    Fixture f;
    QSignalSpy reads(&f.coordinator, &AutoSyncCoordinator::settingsRead);
    f.coordinator.start();
    // The settings are read asynchronously; until that is done, an absent timer proves nothing.
    QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 1, kWait);
    QVERIFY(!f.coordinator.intervalPeriod()); // smart mode arms no timer

    f.setMode(SyncMode::Interval);
    test::await(f.store.setSyncIntervalMinutes(15));
    test::await(f.coordinator.refreshIntervalTimer());
    // A timer that is not armed has no period, which value_or turns into 0 ms, so the comparison
    // fails instead of reading an empty optional.
    QCOMPARE(f.coordinator.intervalPeriod().value_or(0ms), std::chrono::milliseconds(15min));

    f.coordinator.didChangeAppLifecycleState(AppLifecycleState::Paused);
    // Checked without a wait: pausing has to drop the timer at once.
    QVERIFY(!f.coordinator.intervalPeriod());

    // Back in the foreground: the timer is armed again with the interval stored now, a
    // resume trigger is decided and a new update check is asked for.
    test::await(f.store.setSyncIntervalMinutes(60));
    const int checks = f.checksRequested.count();
    f.coordinator.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    // The settings are read again after the resume, hence the wait. Getting 60 minutes and not the
    // earlier 15 shows that the old interval was not simply kept.
    QTRY_COMPARE_WITH_TIMEOUT(f.coordinator.intervalPeriod().value_or(0ms), std::chrono::milliseconds(60min), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(f.decided(SyncTrigger::AppResume), qMakePair(1, 1), kWait);
    QCOMPARE(f.checksRequested.count(), checks + 1);

    // Inactive, unlike Paused, leaves the timer armed.
    f.coordinator.didChangeAppLifecycleState(AppLifecycleState::Inactive);
    QVERIFY(f.coordinator.intervalPeriod());

    f.setMode(SyncMode::Manual);
    test::await(f.coordinator.refreshIntervalTimer());
    QVERIFY(!f.coordinator.intervalPeriod());
}

void TestAutoSync::disposeStopsObserving()
{
    Fixture f;
    f.setMode(SyncMode::Interval);
    QSignalSpy reads(&f.coordinator, &AutoSyncCoordinator::settingsRead);
    f.coordinator.start();
    // The timer must be armed first, or its absence after dispose() would say nothing.
    QTRY_VERIFY_WITH_TIMEOUT(f.coordinator.intervalPeriod(), kWait);

    f.coordinator.dispose();
    QVERIFY(!f.coordinator.isStarted());
    QVERIFY(!f.coordinator.intervalPeriod());
    f.connectivity.report(kNone);
    f.connectivity.report(kWifi);
    QVERIFY(test::waitForDetachedTasks());
    // The same off-and-on pair yields one decision while the coordinator is started.
    QCOMPARE(f.triggers.count(), 0);

    // Started again, it observes again.
    f.coordinator.start();
    f.connectivity.report(kNone);
    f.connectivity.report(kWifi);
    QTRY_COMPARE_WITH_TIMEOUT(f.decided(SyncTrigger::NetworkRegained).first, 1, kWait);
}

void TestAutoSync::repeatedReportIsNotRepeated()
{
    ConnectivitySource source;
    QSignalSpy changes(&source, &ConnectivitySource::changed);
    // Nothing reported yet: connected by a connection of unknown kind.
    QVERIFY(isOnline(source.current()));
    QVERIFY(!isWifi(source.current()));
    // Unknown equals the initial value and gives no signal, the first wifi report gives one, its
    // repeat none and the loss of connection another: two signals from four reports.
    source.report(kUnknown);
    source.report(kWifi);
    source.report(kWifi);
    source.report(kNone);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(source.current(), kNone);
}

QTEST_MAIN(TestAutoSync)
#include "test_auto_sync.moc"
