#include "core/database/app_database.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "features/company_branding/data/company_profile_repository.h"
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
using devserver::RequestGate;
using devserver::ScriptedReply;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

const QString kPassword = QStringLiteral("password-1");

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
    test::TestSyncServer server;
    SyncService service{db, store, &gate,
                        [folder = root.filePath(QStringLiteral("sync_blobs"))]() -> QCoro::Task<QString> { co_return folder; },
                        server.baseUrl()};
    SyncController controller{service, store, companies, &gate, &updates, [] { return QStringLiteral("test-host"); }};

    // Work started without waiting (a binding that outlived its time limit, update
    // checks) uses the collaborators: it ends before they go.
    ~Fixture() { QVERIFY(test::waitForDetachedTasks()); }

    void signInWithCompany(const QString &email)
    {
        server.createCompanyAccount(email, kPassword, QStringLiteral("Acme"));
        test::await(controller.signIn(server.baseUrl(), email, kPassword));
    }

    void addActiveCompany()
    {
        CompanyProfileChanges changes;
        changes.makeActive = true;
        test::await(companies.save(std::nullopt, QStringLiteral("Acme"), changes));
    }

    // The failure's text, empty when the run succeeded.
    QString syncNowFailure()
    {
        try {
            test::await(controller.syncNow());
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
};

enum class Setup { NoSession, NoCompany, Unreachable, BindingTooSlow, Refused };

// What came before the binding on its own, and how that binding ends.
enum class Before { Nothing, RefusedBinding, RunRefusedAtBinding, RunFailedInPull, GoodRun };
enum class Binding { Succeeds, Refused, NoAnswer, NoSession };

const QString kAccountPath = QStringLiteral("/auth/account");

ScriptedReply serverError(const char *detail)
{
    return ScriptedReply{500, QByteArray(R"({"detail":")") + detail + QByteArray(R"("})")};
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Binding)
Q_DECLARE_METATYPE(SyncPhase)
Q_DECLARE_METATYPE(SyncRunOutcome)

class TestSyncController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failedRunShowsItsMessage_data();
    void failedRunShowsItsMessage();
    void serverLabel_data();
    void serverLabel();
    void successfulRunKeepsTheSummary();
    void bindingOnItsOwnLeavesItsOutcome_data();
    void bindingOnItsOwnLeavesItsOutcome();
    void runsStartedTogetherRunOneAfterTheOther();
    void signOutResetsTheStateEvenWhenTheServerFails();
    void signInStartsWithoutAnOutcome();
    void lateBindingDoesNotTouchTheNextSession();
    void updateStatusIsAskedForUntilTheFeedWasRead();
    void updateCheckWaitsAnHourOnlyAfterTheFeedWasRead();
    void accountRecordFollowsTheStore();
};

void TestSyncController::failedRunShowsItsMessage_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    // Whether the run counts as one that could not reach the server (the dashboard then
    // says the device works offline); an answer of any kind reached it.
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("no session") << Setup::NoSession << QStringLiteral("Войдите в аккаунт в разделе «Синхронизация».")
                                << false;
    QTest::newRow("no active company")
        << Setup::NoCompany << QStringLiteral("Выберите активную компанию в разделе «Компании».") << false;
    QTest::newRow("unreachable server")
        << Setup::Unreachable
        << QStringLiteral("Не удалось связаться с 127.0.0.1. Проверьте интернет и адрес сервера в разделе «Синхронизация».")
        << true;
    QTest::newRow("binding past the limit")
        << Setup::BindingTooSlow << QStringLiteral("Сервер не ответил вовремя. Проверьте интернет и повторите.")
        << true;
    QTest::newRow("server error") << Setup::Refused << QStringLiteral("Ошибка сервера (500)") << false;
}

void TestSyncController::failedRunShowsItsMessage()
{
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(bool, unreachable);
    Fixture f;
    if (setup != Setup::NoSession)
        f.signInWithCompany(QStringLiteral("owner@example.com"));
    if (setup != Setup::NoCompany && setup != Setup::NoSession)
        f.addActiveCompany();
    if (setup == Setup::NoSession)
        f.addActiveCompany();
    if (setup == Setup::Unreachable) {
        // A port nothing listens on, with a path: the label is the host alone.
        test::await(f.store.setBaseUrl(QStringLiteral("http://127.0.0.1:9/api/v1")));
    }
    // The account's answer is held until the binding's time limit has passed.
    const auto held = std::make_shared<RequestGate>();
    if (setup == Setup::BindingTooSlow) {
        f.controller.setBindingLimit(std::chrono::milliseconds(200));
        ScriptedReply slow;
        slow.answerGate = held;
        f.server.script("GET", QStringLiteral("/auth/account"), slow);
    }
    if (setup == Setup::Refused)
        f.server.script("GET", QStringLiteral("/auth/account"), ScriptedReply{500, {}});

    QVERIFY(!f.syncNowFailure().isEmpty());
    QCOMPARE(f.controller.state().phase, SyncPhase::Error);
    QCOMPARE(f.controller.state().error.value_or(QString()), message);
    QCOMPARE(f.controller.state().serviceUnreachable, unreachable);
    QVERIFY(!f.controller.state().lastSyncedAt);

    // The binding goes on after the wait gave up: its answer comes now.
    held->open();
}

void TestSyncController::serverLabel_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("label");
    QTest::newRow("nothing stored") << QString() << QStringLiteral("Сервер");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Сервер");
    QTest::newRow("scheme, host, port and path")
        << QStringLiteral(" https://sync.example.com:8443/api/v1 ") << QStringLiteral("sync.example.com");
    QTest::newRow("no host part") << QStringLiteral("  sync-box  ") << QStringLiteral("sync-box");
}

void TestSyncController::serverLabel()
{
    QFETCH(QString, stored);
    QFETCH(QString, label);
    QCOMPARE(syncServerLabel(stored.isNull() ? std::nullopt : std::optional<QString>(stored)), label);
}

void TestSyncController::successfulRunKeepsTheSummary()
{
    Fixture f;
    f.addActiveCompany();
    f.signInWithCompany(QStringLiteral("ok@example.com"));
    QCOMPARE(f.syncNowFailure(), QString());
    const SyncState state = f.controller.state();
    QCOMPARE(state.phase, SyncPhase::Idle);
    QVERIFY(state.summary);
    QVERIFY(state.lastSyncedAt);
    QVERIFY(!state.error);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/pull")).isEmpty(), false);
    // The run bound the device to the company and asked for a fresh update check.
    QVERIFY(test::await(f.store.orgId()));
    QVERIFY(f.checksRequested.count() >= 1);
}

void TestSyncController::bindingOnItsOwnLeavesItsOutcome_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<Binding>("binding");
    QTest::addColumn<SyncPhase>("phase");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<SyncRunOutcome>("outcome");
    QTest::addColumn<bool>("unreachable");
    const QString noAnswer =
        QStringLiteral("Не удалось связаться с 127.0.0.1. Проверьте интернет и адрес сервера в разделе «Синхронизация».");
    QTest::newRow("refused") << Before::Nothing << Binding::Refused << SyncPhase::Error
                             << QStringLiteral("account down") << SyncRunOutcome::Failed << false;
    QTest::newRow("no answer") << Before::Nothing << Binding::NoAnswer << SyncPhase::Error << noAnswer
                               << SyncRunOutcome::Failed << true;
    QTest::newRow("refused after a good run") << Before::GoodRun << Binding::Refused << SyncPhase::Error
                                              << QStringLiteral("account down") << SyncRunOutcome::Failed << false;
    // A binding that succeeds makes good a binding's failure, whoever bound.
    QTest::newRow("bound after a refused binding")
        << Before::RefusedBinding << Binding::Succeeds << SyncPhase::Idle << QString() << SyncRunOutcome::None << false;
    QTest::newRow("bound after a run refused at its binding")
        << Before::RunRefusedAtBinding << Binding::Succeeds << SyncPhase::Idle << QString() << SyncRunOutcome::None
        << false;
    // A binding says nothing of the pull: the run's failure stands until the next run.
    QTest::newRow("bound after a run that failed in its pull")
        << Before::RunFailedInPull << Binding::Succeeds << SyncPhase::Error << QStringLiteral("pull down")
        << SyncRunOutcome::Failed << false;
    QTest::newRow("bound after a good run")
        << Before::GoodRun << Binding::Succeeds << SyncPhase::Idle << QString() << SyncRunOutcome::Succeeded << false;
    // Nothing to bind with: the screens show that themselves.
    QTest::newRow("no session") << Before::Nothing << Binding::NoSession << SyncPhase::Idle << QString()
                                << SyncRunOutcome::None << false;
}

// A binding outside a run (the sync screen opening, a sign-in, a company made active)
// leaves its outcome in the state the card, the banner and the settings line read.
void TestSyncController::bindingOnItsOwnLeavesItsOutcome()
{
    QFETCH(Before, before);
    QFETCH(Binding, binding);
    QFETCH(SyncPhase, phase);
    QFETCH(QString, error);
    QFETCH(SyncRunOutcome, outcome);
    QFETCH(bool, unreachable);
    Fixture f;
    f.addActiveCompany();
    if (binding != Binding::NoSession)
        f.signInWithCompany(QStringLiteral("bind@example.com"));
    switch (before) {
    case Before::Nothing:
        break;
    case Before::RefusedBinding:
        f.server.script("GET", kAccountPath, serverError("account down"));
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(f.controller.ensureSyncReady()));
        QCOMPARE(f.controller.state().error, std::optional<QString>(QStringLiteral("account down")));
        break;
    case Before::RunRefusedAtBinding:
        f.server.script("GET", kAccountPath, serverError("account down"));
        QVERIFY(!f.syncNowFailure().isEmpty());
        break;
    case Before::RunFailedInPull:
        // The first run's pull settles the binding made at sign-in: the second is the cycle's own.
        QCOMPARE(f.syncNowFailure(), QString());
        f.server.script("POST", QStringLiteral("/sync/pull"), serverError("pull down"));
        QVERIFY(!f.syncNowFailure().isEmpty());
        QCOMPARE(f.controller.state().error, std::optional<QString>(QStringLiteral("pull down")));
        break;
    case Before::GoodRun:
        QCOMPARE(f.syncNowFailure(), QString());
        break;
    }
    if (binding == Binding::Refused)
        f.server.script("GET", kAccountPath, serverError("account down"));
    if (binding == Binding::NoAnswer) {
        // Every time: the network access manager sends a GET again once on a closed connection.
        ScriptedReply drop;
        drop.drop = true;
        f.server.script("GET", kAccountPath, drop, -1);
    }
    const SyncState earlier = f.controller.state();
    QSignalSpy recorded(&f.controller, &SyncController::outcomeRecorded);

    try {
        test::await(f.controller.ensureSyncReady());
    } catch (const std::exception &) {
    }
    const SyncState state = f.controller.state();
    QCOMPARE(state.phase, phase);
    QCOMPARE(state.error.value_or(QString()), error);
    QCOMPARE(state.lastRun, outcome);
    QCOMPARE(state.serviceUnreachable, unreachable);
    // The last good run's figures stay whatever the binding came to.
    QCOMPARE(state.summary.has_value(), earlier.summary.has_value());
    QCOMPARE(state.lastSyncedAt, earlier.lastSyncedAt);
    QCOMPARE(recorded.count(), binding == Binding::NoSession ? 0 : 1);
}

void TestSyncController::runsStartedTogetherRunOneAfterTheOther()
{
    Fixture f;
    f.addActiveCompany();
    f.signInWithCompany(QStringLiteral("two@example.com"));
    QList<SyncPhase> phases;
    QObject::connect(&f.controller, &SyncController::stateChanged,
                     [&] { phases.append(f.controller.state().phase); });
    ScriptedReply slow;
    slow.delay = std::chrono::milliseconds(300);
    f.server.script("POST", QStringLiteral("/sync/pull"), slow);

    auto first = f.controller.syncNow();
    auto second = f.controller.syncNow();
    test::await(std::move(first));
    test::await(std::move(second));

    // Each run starts syncing only after the one before it went back to idle.
    QList<SyncPhase> starts;
    for (const SyncPhase phase : phases) {
        if (phase != SyncPhase::Syncing || starts.isEmpty() || starts.last() != SyncPhase::Syncing)
            starts.append(phase);
    }
    const QList<SyncPhase> expected{SyncPhase::Syncing, SyncPhase::Idle, SyncPhase::Syncing, SyncPhase::Idle};
    QCOMPARE(starts, expected);
}

void TestSyncController::signOutResetsTheStateEvenWhenTheServerFails()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("out@example.com"));
    f.syncNowFailure(); // no active company: error state
    QCOMPARE(f.controller.state().phase, SyncPhase::Error);
    ScriptedReply failing;
    failing.status = 500;
    f.server.script("POST", QStringLiteral("/auth/logout"), failing);

    QCOMPARE(test::await(f.controller.signOut()), SignOutOutcome::ServerFailed);
    QCOMPARE(f.controller.state().phase, SyncPhase::Idle);
    QVERIFY(!f.controller.state().error);
    QVERIFY(!f.controller.state().summary);
    QVERIFY(!test::await(f.store.accessToken()));
}

void TestSyncController::signInStartsWithoutAnOutcome()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("again@example.com"));
    f.syncNowFailure(); // no active company: error state
    QCOMPARE(f.controller.state().lastRun, SyncRunOutcome::Failed);

    test::await(f.controller.signIn(f.server.baseUrl(), QStringLiteral("again@example.com"), kPassword));
    QCOMPARE(f.controller.state().phase, SyncPhase::Idle);
    QCOMPARE(f.controller.state().lastRun, SyncRunOutcome::None);
    QVERIFY(!f.controller.state().error);
}

void TestSyncController::lateBindingDoesNotTouchTheNextSession()
{
    Fixture f;
    f.addActiveCompany();
    f.signInWithCompany(QStringLiteral("late@example.com"));
    // The account's answer is held until the session is gone.
    const auto held = std::make_shared<RequestGate>();
    ScriptedReply slow;
    slow.answerGate = held;
    f.server.script("GET", QStringLiteral("/auth/account"), slow);

    QSignalSpy invalidations(&f.controller, &SyncController::accountInvalidated);
    const qsizetype accountReads = f.server.requestsTo(QStringLiteral("/auth/account")).size();
    auto binding = f.controller.ensureSyncReady();
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requestsTo(QStringLiteral("/auth/account")).size() > accountReads, 20'000);
    test::await(f.controller.signOut());
    const int afterSignOut = invalidations.count();
    held->open();
    try {
        test::await(std::move(binding));
    } catch (const std::exception &) {
        // The binding may fail once the session is gone; only what it leaves behind matters.
    }
    // Whatever the late answer set going has ended.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(invalidations.count(), afterSignOut);
    // Nor does it tell its outcome over the state the sign-out left.
    QCOMPARE(f.controller.state().phase, SyncPhase::Idle);
    QCOMPARE(f.controller.state().lastRun, SyncRunOutcome::None);
    QVERIFY(!f.controller.state().error);
}

void TestSyncController::updateStatusIsAskedForUntilTheFeedWasRead()
{
    Fixture f;
    f.controller.refreshUpdateStatus();
    f.controller.refreshUpdateStatus();
    f.controller.refreshUpdateStatus();
    // No check has read the feed yet, so every call asks again.
    QCOMPARE(f.checksRequested.count(), 3);
}

void TestSyncController::updateCheckWaitsAnHourOnlyAfterTheFeedWasRead()
{
    Fixture f;
    QDateTime now(QDate(2026, 3, 1), QTime(9, 0));
    f.controller.setClock([&now] { return now; });
    const QString feed = QStringLiteral("/download/latest.json");
    f.server.script("GET", feed, ScriptedReply{200, R"({"platforms":{"windows":{"version":"1.3.0"}}})"}, 2);
    f.updates.watch();
    QTRY_VERIFY_WITH_TIMEOUT(f.updates.hasFeedResult(), kWait);

    const auto refreshAt = [&](int minutes) {
        now = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(minutes * 60);
        const int before = f.checksRequested.count();
        f.controller.refreshUpdateStatus();
        const bool asked = f.checksRequested.count() > before;
        return asked && QTest::qWaitFor([&] { return !f.updates.isChecking(); });
    };
    QVERIFY(refreshAt(0)); // no check was asked for by the controller yet
    QVERIFY(f.updates.hasFeedResult());
    QVERIFY(!refreshAt(59));
    QVERIFY(refreshAt(61));
    // That check found no feed (the server has none of its own): the next refresh asks again.
    QVERIFY(!f.updates.hasFeedResult());
    QCOMPARE(f.updates.state(), UpdateStatusHolder::State::Done);
    QVERIFY(refreshAt(62));
    QCOMPARE(f.server.requestsTo(feed).size(), 4);
}

void TestSyncController::accountRecordFollowsTheStore()
{
    Fixture f;
    SyncAccount account = test::await(f.controller.account());
    QVERIFY(!account.signedIn);
    QVERIFY(!account.hasCompany);

    QSignalSpy invalidations(&f.controller, &SyncController::accountInvalidated);
    f.signInWithCompany(QStringLiteral("Rec@Example.com"));
    QVERIFY(invalidations.count() >= 1);
    account = test::await(f.controller.account());
    QVERIFY(account.signedIn);
    QVERIFY(account.hasCompany);
    QCOMPARE(account.baseUrl.value_or(QString()), f.server.baseUrl());
    QCOMPARE(account.email.value_or(QString()), QStringLiteral("rec@example.com"));
    QVERIFY(account.deviceId);
    QVERIFY(account.canViewAllDocuments); // the owner administers the company

    test::await(f.controller.signOut());
    account = test::await(f.controller.account());
    QVERIFY(!account.signedIn);
}

QTEST_MAIN(TestSyncController)
#include "test_sync_controller.moc"
