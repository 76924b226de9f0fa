/*
 * Drives the sync service end to end against a scripted test server and a throwaway local
 * database, then compares what the service stored, sent and threw. A fixture per test wires
 * database, credentials, settings store, session gate, server and service together; helpers queue
 * local edits or write rows to the server directly, behind the device's back. Tests that depend on
 * timing hold a server answer, or the database itself, change something meanwhile and then let go,
 * so their order of steps matters. Tests that count requests clear the server's log first, and
 * where the pull that settles a fresh company binding would spoil the count, they settle the
 * company beforehand.
 */
#include "core/database/app_database.h"
#include "core/database/database_exception.h"
#include "core/network/http_call.h"
#include "core/sync/change_recorder.h"
#include "core/sync/content_hash.h"
#include "features/sync/application/device_owner.h"
#include "features/sync/application/sync_api_errors.h"
#include "features/sync/application/sync_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/data/sync_session_gate.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kelmor;
using devserver::RequestGate;
using devserver::ScriptedReply;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

// A C string, because the same value goes both into SQL parameters and into the JSON rows pushed
// straight to the server.
const char *const kTime = "2025-03-01T10:00:00.000";
// What a document's agreement comment says when it goes for approval.
const QString kCommentBeforeSending = QStringLiteral("Client disagrees with the price");
const QString kPassword = QStringLiteral("password-1");

// Only status and body are set; the delay, drop and gate of the reply keep their defaults, and
// tests that need those fill in a ScriptedReply themselves.
ScriptedReply answer(int status, QByteArray body = {})
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Hook bodies: the coroutines take what they touch as parameters, so no lambda capture
// has to outlive its call.
QCoro::Task<> remember(QList<CompanySummary> *selected, CompanySummary company)
{
    selected->append(company);
    co_return;
}

// The name is noted before the throw, so a hook that fails still shows up in the list of hooks
// that ran.
QCoro::Task<> record(QStringList *ran, QString name, bool fail)
{
    ran->append(name);
    if (fail)
        throw std::runtime_error("hook failed");
    co_return;
}

// When the device's edit of a document waiting for approval reaches the server.
enum class EditWhilePending { None, SentBeforeDecision, SentAfterDecision };

// A missing column, a JSON null and a value that is not text all give a null QString. Qt treats
// that as equal to an empty string, so a comment the server has cleared can be compared with "" in
// whichever of these forms it arrives.
QString textIn(const SyncJson &row, const char *column)
{
    const auto value = row.find(column);
    return value != row.end() && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// Reads the position a pull asked to continue from. A body that is not JSON, or that carries no
// numeric cursor, throws, so a malformed request fails the test instead of passing as cursor 0.
qint64 cursorOf(const test::RecordedRequest &pull)
{
    return nlohmann::json::parse(pull.body.toStdString())["cursor"].get<qint64>();
}

// Members are built in the order they are declared and destroyed in reverse. The store refers to
// db and credentials, and the service takes db, store, gate, a folder under root and the server's
// address, so it has to stay below them.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    InMemoryCredentialStore credentials;
    SyncConfigStore store{db, credentials};
    SyncSessionGate gate;
    test::TestSyncServer server;
    // The blob folder is handed over as a coroutine that gives a path under the temporary root, so
    // each fixture has a folder of its own for transferred files.
    SyncService service{db, store, &gate,
                        [folder = root.filePath(QStringLiteral("sync_blobs"))]() -> QCoro::Task<QString> { co_return folder; },
                        server.baseUrl()};
    // Companies passed to the company hook, in the order of the calls. Its size tells how often a
    // binding was settled, not only whether it was.
    QList<CompanySummary> selected;

    Fixture()
    {
        service.setOnCompanySelected([this](CompanySummary company) { return remember(&selected, company); });
    }

    // An account working in a company of its own, signed in here.
    AuthSession signInWithCompany(const QString &email, const QString &companyName = QStringLiteral("Acme"))
    {
        server.createCompanyAccount(email, kPassword, companyName);
        // Cleared between creating the account and signing in, so the log starts with the
        // sign-in's own requests and a test can expect exactly one device registration.
        server.clearRequests();
        return test::await(service.signIn(server.baseUrl(), QStringLiteral("test-host"), email, kPassword));
    }

    // Runs the statement without telling ChangeRecorder, so a row changed this way is not queued
    // by the call itself. Use addDocument or editDocument when the change has to be sent.
    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }

    // The query must return a row, because the result is dereferenced directly. COUNT(*) meets
    // this even on an empty table, where it gives 0.
    qint64 count(const QString &sql)
    {
        return test::await(db.run([sql](SqlConnection &c) { return c.queryOne(sql)->at(0).toLongLong(); }));
    }

    // The row and its outbox mark are written in one transaction, so a sync can't meet a document
    // without its queue entry. Each call adds one row to documents and one to sync_outbox, which
    // is what the tests on unsent work count.
    void addDocument(const QString &id)
    {
        test::await(db.transaction([id](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "created_at, updated_at) VALUES (?, 'defect_report', 'D', 'draft', 'ru', ?, ?)"),
                      {id, kTime, kTime});
            ChangeRecorder().markUpsert(c, QStringLiteral("documents"), id);
        }));
    }

    // `count` client rows written to the server straight through its API, one of them
    // (`nameBoom`) named "boom"; gives their revisions, in order.
    QList<qint64> putClientsOnServer(int count, int nameBoom = -1)
    {
        // Built from the stored address and token, so somebody must be signed in first. The rows
        // bypass the local database, and the device learns of them only by its next pull.
        const SyncApiClient client = test::await(buildSyncApiClient(store));
        QList<PushEvent> events;
        for (int i = 0; i < count; ++i) {
            PushEvent event;
            event.table = QStringLiteral("clients");
            // The number is padded to four digits, so text order equals number order: 700 gives
            // "client-0700". The check for ids from 'client-0500' upwards relies on this.
            event.id = QStringLiteral("client-%1").arg(i, 4, 10, QLatin1Char('0'));
            event.operation = QStringLiteral("upsert");
            // With the default of -1 no index matches, and no row is named "boom".
            const std::string name = i == nameBoom ? std::string("boom") : "Client " + std::to_string(i);
            event.data = SyncJson{{"id", event.id.toStdString()}, {"name", name}, {"created_at", kTime},
                                  {"updated_at", kTime}};
            events.append(event);
        }
        // Revision i belongs to client i. Tests use this to work out page ends: with 500 rows to a
        // page, entry 499 is the cursor after the first page and entry 999 the cursor after the
        // second.
        QList<qint64> revisions;
        for (const PushResult &result : test::await(client.push(events)).results)
            revisions.append(result.serverRev);
        return revisions;
    }

    // A user's edit of the document's conclusion (and of its agreement state and comment,
    // unless `agreement` or `comment` is empty), queued for the server.
    void editDocument(const QString &id, const QString &conclusion, const QString &agreement = QString(),
                      const QString &comment = QString())
    {
        // The values are captured by copy, and up to three updates share one transaction with the
        // queue mark, so a sync running at the same time sees the whole edit or none of it.
        test::await(db.transaction([id, conclusion, agreement, comment](SqlConnection &c) {
            c.execute(QStringLiteral("UPDATE documents SET conclusion = ? WHERE id = ?"), {conclusion, id});
            if (!agreement.isEmpty())
                c.execute(QStringLiteral("UPDATE documents SET agreement_status = ? WHERE id = ?"), {agreement, id});
            if (!comment.isEmpty())
                c.execute(QStringLiteral("UPDATE documents SET agreement_comment = ? WHERE id = ?"), {comment, id});
            // Marked after the updates even when only the conclusion changed; without the mark the
            // next run would have no queued edit to send.
            ChangeRecorder().markUpsert(c, QStringLiteral("documents"), id);
        }));
    }

    // The column name is put into the SQL text because a name can't be bound as a parameter; pass
    // literals only. The document id is bound.
    QString columnOf(const QString &documentId, const QString &column)
    {
        return test::await(db.run([documentId, column](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column), {documentId})
                .toString();
        }));
    }

    QString conclusionOf(const QString &documentId) { return columnOf(documentId, QStringLiteral("conclusion")); }

    // The server's latest version of a document, as any device pulls it.
    static SyncJson serverRowOf(const SyncApiClient &client, const QString &documentId)
    {
        // Stays an empty object if the server has no such document, and textIn then gives empty
        // strings for it.
        SyncJson row = SyncJson::object();
        // Pulling from 0 with a separate client leaves the device's own stored cursor where it is.
        // If a document occurs more than once, the last occurrence wins. Only one page is read, so
        // this suits tests with few rows on the server.
        for (const PullChange &change : test::await(client.pull(0)).changes) {
            if (change.table == QLatin1String("documents") &&
                change.data.value("id", std::string()) == documentId.toStdString())
                row = change.data;
        }
        return row;
    }

    QString agreementOf(const QString &documentId)
    {
        return test::await(db.run([documentId](SqlConnection &c) {
            return c.scalar(QStringLiteral("SELECT agreement_status FROM documents WHERE id = ?"), {documentId})
                .toString();
        }));
    }

    std::optional<QString> setting(const QString &key) { return test::await(store.readSetting(key)); }
    // Holds the session token right after sign-in, the device's own token once registration has
    // succeeded, and no value when nobody is signed in.
    std::optional<QString> token() { return test::await(store.accessToken()); }
    // Counts from the last clearRequests, and includes the pull that settles a company binding if
    // that has not happened before.
    QList<test::RecordedRequest> pulls() const { return server.requestsTo(QStringLiteral("/sync/pull")); }
};

} // namespace

// Qt Test keeps data columns as meta-type values, so the enum has to be declared as one. The macro
// must stand at global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(EditWhilePending)

class TestSyncService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the tests among the private slots and runs them in this order; a slot ending
    // in _data fills the rows for the test of the same name. Each test builds its own Fixture, so
    // none depends on what an earlier one left behind.
    void signInBindsTheCompanyAndTheDevice();
    void signInWithoutCompanyStoresOnlyTheToken();
    void failingHooksAndDeviceRegistrationDoNotFailTheOperation();
    void unsettledCompanyFailsTheRunAndSendsNothing();
    void anotherAccountWithUnsentWorkIsRefused();
    void anotherAccountEmptiesTheDocuments();
    void cycleSendsRowsAndFiles();
    void syncRunsOneAfterTheOther();
    void endlessPullStopsAfterAHundredPages();
    void oversizedPullAnswerEndsTheRun();
    void nextPageIsAskedForWhileAPageIsWritten();
    void failedWriteDropsThePageAhead();
    void failedRequestAheadKeepsThePageBefore_data();
    void failedRequestAheadKeepsThePageBefore();
    void sendForApprovalPushesAsksThenPullsBriefly();
    void approvalStateComesBack_data();
    void approvalStateComesBack();
    void approvalSurvivesAnEditMadeWhileThePushIsAnswered();
    void endedMembership_data();
    void endedMembership();
    void endedMembershipMetWhileSendingForApproval();
    void signOut_data();
    void signOut();
    void passwordChangeClearsTheFlag();
    void bindingNeedsACompanyName();
    void bindingRetriesWithoutRefusedInn();
    void existingCompanyIsSelectedAfterConflict();
    void joiningByInviteBindsTheCompany();
    void joiningByInnLeavesNoCompany();
    void registrationSignsInToTheNewOrganisation();
    void lateBindingStoresNothing_data();
    void lateBindingStoresNothing();
};

void TestSyncService::signInBindsTheCompanyAndTheDevice()
{
    Fixture f;
    const AuthSession session = f.signInWithCompany(QStringLiteral("  Eng@Example.RU "));

    QCOMPARE(f.setting(QStringLiteral("sync_base_url")), f.server.baseUrl());
    QCOMPARE(f.setting(QStringLiteral("sync_account_email")), QStringLiteral("eng@example.ru"));
    QCOMPARE(f.setting(QStringLiteral("device_owner_account")), QStringLiteral("eng@example.ru"));
    QCOMPARE(test::await(f.store.orgId()), session.orgId);
    QCOMPARE(test::await(f.store.userId()), session.userId);
    QVERIFY(test::await(f.store.deviceId()).has_value());
    QVERIFY(test::await(f.store.isAdmin()));
    // The device's own token replaces the session token.
    QVERIFY(f.token().has_value());
    QVERIFY(*f.token() != session.accessToken);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/devices")).size(), 1);
    // The registration has to travel under the session token, since the device token exists only
    // once this request is answered.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/devices")).first().header("authorization"),
             QByteArray("Bearer ") + session.accessToken.toUtf8());
    // Compared as an optional, so a gate that was never told about the session fails here just as
    // one that says false.
    QCOMPARE(f.gate.hasSession(), std::optional<bool>(true));
    QVERIFY(test::await(f.service.isConfigured()));
    // The stored device token works.
    const SyncApiClient client = test::await(buildSyncApiClient(f.store));
    QCOMPARE(test::await(client.accountInfo()).companies.size(), 1);

    // The company is handed to the company hook once a pull has brought its rows.
    QVERIFY(f.selected.isEmpty());
    test::await(f.service.syncNow());
    QCOMPARE(f.selected.size(), 1);
    QCOMPARE(f.selected.first().name, QStringLiteral("Acme"));
    // The company was settled by the run before, so this one must not hand it over again and the
    // count stays at 1.
    test::await(f.service.syncNow());
    QCOMPARE(f.selected.size(), 1);
}

void TestSyncService::signInWithoutCompanyStoresOnlyTheToken()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("new@example.ru"), kPassword);
    // Leftovers of an earlier binding are planted first. Without them the empty values checked
    // below would prove nothing, since a fresh store has none of these ids to remove.
    test::await(f.store.setOrgId(QStringLiteral("old-org")));
    test::await(f.store.setUserId(QStringLiteral("old-user")));
    test::await(f.store.setDeviceId(QStringLiteral("old-device")));

    const AuthSession session =
        test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"), QStringLiteral("new@example.ru"), kPassword));
    // There is no company to register the device in, so the token is not exchanged and the one
    // from the sign-in stays.
    QCOMPARE(f.token(), session.accessToken);
    QCOMPARE(test::await(f.store.orgId()), std::nullopt);
    QCOMPARE(test::await(f.store.userId()), std::nullopt);
    QCOMPARE(test::await(f.store.deviceId()), std::nullopt);
    QVERIFY(f.selected.isEmpty());
    QVERIFY(f.server.requestsTo(QStringLiteral("/auth/devices")).isEmpty());
    // Signed in and configured are separate states: a token is enough for the first, while the
    // second also needs a company.
    QVERIFY(test::await(f.service.isSignedIn()));
    QVERIFY(!test::await(f.service.isConfigured()));
}

void TestSyncService::failingHooksAndDeviceRegistrationDoNotFailTheOperation()
{
    Fixture f;
    QStringList ran;
    // The first hook throws and the second does not, which shows that a failure in one neither
    // stops the other nor fails the run.
    f.service.setAfterPullActivateCompany([&ran] { return record(&ran, QStringLiteral("activate"), true); });
    f.service.setAfterPullPublishLogo([&ran] { return record(&ran, QStringLiteral("logo"), false); });
    // Registration is answered with 503, so no device token is issued and the sign-in has to
    // succeed without one.
    f.server.script("POST", QStringLiteral("/auth/devices"), answer(503), -1);
    test::await(f.store.setDeviceId(QStringLiteral("old-device")));

    const AuthSession session = f.signInWithCompany(QStringLiteral("eng@example.ru"));
    QCOMPARE(f.token(), session.accessToken); // the first token stays in use
    // The old id must go even though no new one came; otherwise the new session would carry the id
    // of a device registered before it.
    QCOMPARE(test::await(f.store.deviceId()), std::nullopt);
    QVERIFY(test::await(f.service.isConfigured()));

    test::await(f.service.syncNow());
    // The pull that settles the binding and the run's own each run the after-pull hooks.
    const QStringList cycle{QStringLiteral("activate"), QStringLiteral("logo")};
    // Expected in full: activate, logo, activate, logo. The throwing hook is called again for the
    // second pull as well.
    QCOMPARE(ran, cycle + cycle);
}

void TestSyncService::unsettledCompanyFailsTheRunAndSendsNothing()
{
    Fixture f;
    bool settles = false;
    QStringList ran;
    // The flag is read each time the hook is called, not when it is set up, so turning it to true
    // later makes the same hook succeed.
    f.service.setOnCompanySelected([&ran, &settles](CompanySummary) {
        return record(&ran, QStringLiteral("company"), !settles);
    });
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    // Gives the run something to send. With an empty outbox the missing push below would say
    // nothing about the failed binding.
    f.addDocument(QStringLiteral("a"));

    // The company's row cannot be settled: the run says so, and nothing goes out.
    QVERIFY_THROWS_EXCEPTION(SyncCompanyNotSettled, test::await(f.service.syncNow()));
    QVERIFY(f.server.requestsTo(QStringLiteral("/sync/push")).isEmpty());
    QVERIFY(test::await(f.service.companyAwaitsPull()));

    // The next run settles it and sends.
    settles = true;
    const SyncSummary summary = test::await(f.service.syncNow());
    // The document queued before the failed run is still there and goes out now: a run that stops
    // at the company loses no work.
    QCOMPARE(summary.pushed, 1);
    QVERIFY(!test::await(f.service.companyAwaitsPull()));
    // One call for each run. The binding stays open after the failure, so the second run tries the
    // hook again.
    QCOMPARE(ran, QStringList(2, QStringLiteral("company")));
}

void TestSyncService::anotherAccountWithUnsentWorkIsRefused()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("first@example.ru"));
    // Kept for comparison, as a refused sign-in must leave the first account's token in use.
    const std::optional<QString> firstToken = f.token();
    for (const char *id : {"a", "b", "c"})
        f.addDocument(QString::fromLatin1(id));
    f.server.createCompanyAccount(QStringLiteral("second@example.ru"), kPassword, QStringLiteral("Beta"));

    // Caught by hand because the count and the owner inside the exception are checked too. QFAIL
    // covers the case where nothing is thrown, and returns before the checks further down.
    try {
        test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"), QStringLiteral("second@example.ru"),
                                     kPassword));
        QFAIL("sign-in was not refused");
    } catch (const DeviceHasUnsentWork &error) {
        QCOMPARE(error.count(), 3);
        QCOMPARE(error.owner(), QStringLiteral("first@example.ru"));
    }
    // The refusal has to come before anything is stored: token, address, owner, the three
    // documents and their three outbox entries are as they were.
    QCOMPARE(f.token(), firstToken);
    QCOMPARE(f.setting(QStringLiteral("sync_account_email")), QStringLiteral("first@example.ru"));
    QCOMPARE(f.setting(QStringLiteral("device_owner_account")), QStringLiteral("first@example.ru"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")), 3);
}

void TestSyncService::anotherAccountEmptiesTheDocuments()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("first@example.ru"));
    f.addDocument(QStringLiteral("a"));
    f.addDocument(QStringLiteral("b"));
    test::await(f.service.syncNow());
    // Shows that the cursor has moved, so finding it at 0 later means it was reset.
    QVERIFY(test::await(f.store.cursor()) > 0);
    // With nothing left to send, the second account is let in. Compare the test before this one,
    // where three queued documents make the same step fail.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")), 0);

    f.signInWithCompany(QStringLiteral("second@example.ru"), QStringLiteral("Beta"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 0);
    // A missing setting and a stored "0" both mean a pull from the beginning. A cursor kept from
    // the first account would make the second one skip the revisions below it.
    QCOMPARE(f.setting(QStringLiteral("sync_cursor")).value_or(QStringLiteral("0")), QStringLiteral("0"));
    QCOMPARE(f.setting(QStringLiteral("device_owner_account")), QStringLiteral("second@example.ru"));
}

void TestSyncService::cycleSendsRowsAndFiles()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    f.addDocument(QStringLiteral("doc"));
    const QByteArray bytes("photo bytes");
    QDir().mkpath(f.root.filePath(QStringLiteral("photos")));
    // The photo row below stores the path relative to the data root, 'photos/p.jpg', so the file
    // has to lie at exactly that place under root.
    QFile file(f.root.filePath(QStringLiteral("photos/p.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The row carries the hash of the same bytes that were written to the file, and the server is
    // asked for the blob under that hash afterwards.
    test::await(f.db.transaction([hash = sha256OfBytes(bytes)](SqlConnection &c) {
        c.execute(QStringLiteral("INSERT INTO document_photos (id, document_id, original_path, created_at, updated_at, "
                                 "content_hash) VALUES ('p', 'doc', 'photos/p.jpg', ?, ?, ?)"),
                  {kTime, kTime, hash});
        ChangeRecorder().markUpsert(c, QStringLiteral("document_photos"), QStringLiteral("p"));
    }));

    QStringList progress;
    const SyncSummary summary = test::await(f.service.syncNow([&](FileTransfer transfer, int d, int t) {
        const char *way = transfer == FileTransfer::Upload ? "up" : transfer == FileTransfer::Download ? "down" : "none";
        progress.append(QStringLiteral("%1 %2/%3").arg(QLatin1String(way)).arg(d).arg(t));
    }));
    // Two rows are pushed, the document and its photo record. The photo's bytes are counted apart,
    // as the single upload.
    QCOMPARE(summary.pushed, 2);
    QCOMPARE(summary.conflicts, 0);
    QCOMPARE(summary.uploaded, 1);
    QCOMPARE(summary.downloaded, 0);
    QCOMPARE(summary.stuck, 0);
    QVERIFY(summary.pulled >= 0);
    // Each file step tells its way and its end; the download had nothing to fetch.
    QCOMPARE(progress, (QStringList{"up 0/1", "up 1/1", "none 0/0", "down 0/0", "none 0/0"}));
    const SyncApiClient client = test::await(buildSyncApiClient(f.store));
    QVERIFY(test::await(client.blobExists(sha256OfBytes(bytes))));
    // After an accepted push the document is no longer dirty and has a sync time. Both are checked
    // in one query, so a row with only one of them set is not counted.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE dirty = 0 AND last_synced_at IS NOT NULL")), 1);
    // The flag's name ends in the user id, so it is kept apart for each account. A flag never
    // written reads as false and fails the check.
    QVERIFY(test::await(f.store.readFlag(QStringLiteral("foreign_documents_cleaned:") + *test::await(f.store.userId())))
                .value_or(false));
}

void TestSyncService::syncRunsOneAfterTheOther()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    // Settling the company takes a pull of its own. Done here, it leaves exactly one pull to each
    // of the two runs below.
    QVERIFY(test::await(f.service.settleBoundCompany()));
    f.addDocument(QStringLiteral("a"));
    // The first cycle's pull answers slowly; a second cycle that did not wait would ask meanwhile.
    ScriptedReply slow;
    slow.delay = std::chrono::milliseconds(400);
    f.server.script("POST", QStringLiteral("/sync/pull"), slow);
    f.server.clearRequests();

    // A QCoro task starts when it is called, not when it is awaited. The second run is therefore
    // requested while the first is still waiting for its slow answer.
    QCoro::Task<SyncSummary> first = f.service.syncNow();
    QCoro::Task<SyncSummary> second = f.service.syncNow();
    test::await(std::move(first));
    const qint64 cursorAfterFirst = test::await(f.store.cursor());
    test::await(std::move(second));

    const QList<test::RecordedRequest> pulls = f.pulls();
    QCOMPARE(pulls.size(), 2);
    // Overlapping runs would both ask from 0. The first must do so, and the second must not.
    QCOMPARE(cursorOf(pulls.at(0)), 0);
    QVERIFY(cursorAfterFirst > 0);
    // The second cycle read the cursor only after the first one had stored it.
    QCOMPARE(cursorOf(pulls.at(1)), cursorAfterFirst);
}

void TestSyncService::endlessPullStopsAfterAHundredPages()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    QVERIFY(test::await(f.service.settleBoundCompany()));
    f.server.clearRequests();
    // Each answer now claims that more pages follow, so only the service's own limit can end the
    // run.
    f.server.setEndlessHasMore(true);
    test::await(f.service.syncNow());
    // The limit is exact. The company was settled and the log cleared before, so no other pull is
    // included in the hundred.
    QCOMPARE(f.pulls().size(), 100);
}

void TestSyncService::oversizedPullAnswerEndsTheRun()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    f.addDocument(QStringLiteral("d1"));
    test::await(f.service.syncNow());
    // The position reached by a complete run, which the failing run below must leave untouched.
    const qint64 cursor = test::await(f.store.cursor());
    QVERIFY(cursor > 0);

    f.addDocument(QStringLiteral("d2"));
    f.server.script("POST", QStringLiteral("/sync/pull"),
                    answer(200, QByteArray(SyncApiClient::kMaxJsonAnswer + 1, ' ')));
    // The answer is a single byte over the limit, enough to be refused as too large before its
    // content could matter.
    QVERIFY_THROWS_EXCEPTION(HttpAnswerTooLargeError, test::await(f.service.syncNow()));
    // Nothing from the refused answer was applied, so the next run asks again from the same
    // position and misses no change.
    QCOMPARE(test::await(f.store.cursor()), cursor);
}

// 1,200 rows on the server are three pages: 500, 500, 200.
constexpr int kPagedRows = 1200;

void TestSyncService::nextPageIsAskedForWhileAPageIsWritten()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    // Settles the company and takes in what the server already holds, so the run under test pulls
    // only the 1,200 clients, in three requests.
    test::await(f.service.syncNow());
    const qint64 start = test::await(f.store.cursor());
    const QList<qint64> revisions = f.putClientsOnServer(kPagedRows);
    QCOMPARE(revisions.size(), kPagedRows);
    f.server.clearRequests();
    // The first page's answer is held until the database is held.
    const auto held = std::make_shared<RequestGate>();
    ScriptedReply slow;
    slow.answerGate = held;
    f.server.script("POST", QStringLiteral("/sync/pull"), slow);

    QCoro::Task<SyncSummary> running = f.service.syncNow();
    // The database may be held only after this request has arrived, because the run reads its
    // stored cursor from that database before it can ask.
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls().size(), 1, kWait);
    // The hold must come before the gate is opened. The other way round the first page could be
    // written in between, and the second request would no longer prove that the service asks
    // ahead.
    test::await(f.db.hold());
    held->open();
    // The first page cannot be written while the database is held; the second is asked for anyway.
    QTRY_COMPARE_WITH_TIMEOUT(f.pulls().size(), 2, 20'000);
    // Needed before the run is awaited; with the database still held it could not write its pages
    // and would not finish.
    f.db.releaseHold();
    const SyncSummary summary = test::await(std::move(running));

    QCOMPARE(summary.pulled, kPagedRows);
    const QList<test::RecordedRequest> pulls = f.pulls();
    QCOMPARE(pulls.size(), 3);
    QCOMPARE(cursorOf(pulls.at(0)), start);
    // Page one holds clients 0 to 499, so the second request continues from the revision of client
    // 499, and the third in the same way from that of client 999.
    QCOMPARE(cursorOf(pulls.at(1)), revisions.at(499));
    QCOMPARE(cursorOf(pulls.at(2)), revisions.at(999));
    QCOMPARE(test::await(f.store.cursor()), revisions.last());
    // Pulled rows are stored clean and with their server revision. If they were dirty, the device
    // would send them back as edits of its own.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE dirty = 0 AND server_rev IS NOT NULL")),
             kPagedRows);
}

void TestSyncService::failedWriteDropsThePageAhead()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    test::await(f.service.syncNow());
    // A failure that is not the row's own (an overflow in a trigger) fails the second page's write.
    f.exec(QStringLiteral("CREATE TRIGGER broken AFTER INSERT ON clients WHEN NEW.name = 'boom' "
                          "BEGIN SELECT abs(-9223372036854775807 - 1); END"));
    // Client 700 falls into the second page, 500 to 999, so the first page is written before the
    // trigger fires.
    const QList<qint64> revisions = f.putClientsOnServer(kPagedRows, 700);
    f.server.clearRequests();

    QVERIFY_THROWS_EXCEPTION(DatabaseException, test::await(f.service.syncNow()));
    // The third page was asked for while the second was written, and dropped.
    QCOMPARE(f.pulls().size(), 3);
    // The cursor moves together with the rows of a page. It stays at the end of page one, and a
    // later run would ask for page two again.
    QCOMPARE(test::await(f.store.cursor()), revisions.at(499));
    // Clients 500 to 699 come before the failing row in the same page and are gone as well: a page
    // is written whole or not at all.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM clients")), 500);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE id >= 'client-0500'")), 0);
}

void TestSyncService::failedRequestAheadKeepsThePageBefore_data()
{
    // 0: the connection is closed without an answer.
    QTest::addColumn<int>("status");
    QTest::newRow("server error") << 503;
    QTest::newRow("connection dropped") << 0;
}

void TestSyncService::failedRequestAheadKeepsThePageBefore()
{
    QFETCH(int, status);
    ScriptedReply reply = answer(status, R"({"detail":"maintenance"})");
    // Status 0 is this test's own mark and is not sent. The reply loses its status and drops the
    // connection instead.
    if (status == 0) {
        reply.status.reset();
        reply.drop = true;
    }
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    test::await(f.service.syncNow());
    // Client 999 closes the second page, so the request that carries its revision as cursor is the
    // one for page three. The scripted failure is tied to that text in the body and leaves the
    // first two pages alone.
    const QList<qint64> revisions = f.putClientsOnServer(kPagedRows);
    // The run stops at the third page's request, made while the second page is written.
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/sync/pull"),
                               "\"cursor\":" + QByteArray::number(revisions.at(999)), reply, -1);

    // The two data rows fail in different ways: a 503 arrives as an API error with its status, a
    // dropped connection as a transport error. Each handler also checks that it was reached by the
    // right row.
    try {
        test::await(f.service.syncNow());
        QFAIL("the sync did not fail");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), status);
    } catch (const HttpTransportError &) {
        QCOMPARE(status, 0);
    }
    // Page two was being written when the request ahead failed, and it must still be completed.
    // The cursor and the 1,000 rows agree on where the next run continues.
    QCOMPARE(test::await(f.store.cursor()), revisions.at(999));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM clients")), 1000);
}

void TestSyncService::sendForApprovalPushesAsksThenPullsBriefly()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    QVERIFY(test::await(f.service.settleBoundCompany()));
    f.addDocument(QStringLiteral("doc"));
    // With more pages on offer all the time, the number of pulls shows the limit that applies
    // here: three, against a hundred in a full run.
    f.server.setEndlessHasMore(true);
    f.server.clearRequests();

    const ApprovalRequest answer = test::await(f.service.sendForApproval(QStringLiteral("doc")));
    // This is the server's name for the state of the review. The document on the device gets its
    // own value, "pending", as the next test checks.
    QCOMPARE(answer.status, QStringLiteral("pending_review"));

    QStringList order;
    // Other requests, such as reads of the account, are left out. The last part of the path is
    // enough to name a step: "/sync/push" becomes "push".
    for (const test::RecordedRequest &request : f.server.requests()) {
        if (request.path == QLatin1String("/sync/push") || request.path == QLatin1String("/sync/pull") ||
            request.path.endsWith(QLatin1String("/send-for-approval")))
            order.append(request.path.section(QLatin1Char('/'), -1));
    }
    QCOMPARE(order, (QStringList{QStringLiteral("push"), QStringLiteral("send-for-approval"), QStringLiteral("pull"),
                                 QStringLiteral("pull"), QStringLiteral("pull")}));
}

void TestSyncService::approvalStateComesBack_data()
{
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("reviewerComment");
    QTest::addColumn<EditWhilePending>("edit");
    QTest::addColumn<QString>("stateChosenHere");
    QTest::addColumn<QString>("commentWrittenHere");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("comment");
    // Null, not merely empty: the test sends no comment at all for a null QString, while "  " is
    // sent as it stands.
    const QString none;
    const QString before = kCommentBeforeSending;
    const QString reason = QStringLiteral("Replace the seal");
    const QString mine = QStringLiteral("Seal replaced");
    QTest::newRow("approved") << true << none << EditWhilePending::None << none << none << "approved" << before;
    // The comment an approval may carry stays in the review; the document's is kept.
    QTest::newRow("approved with a comment")
        << true << "Looks good" << EditWhilePending::None << none << none << "approved" << before;
    // A return replaces the document's comment even when it gives no reason, so the text written
    // before sending ends up empty. An approval leaves that text alone.
    QTest::newRow("returned") << false << none << EditWhilePending::None << none << none << "rejected" << "";
    QTest::newRow("returned with a blank reason")
        << false << "  " << EditWhilePending::None << none << none << "rejected" << "";
    QTest::newRow("returned with a reason")
        << false << reason << EditWhilePending::None << none << none << "rejected" << reason;
    QTest::newRow("edit sent before the approval")
        << true << none << EditWhilePending::SentBeforeDecision << none << none << "approved" << before;
    QTest::newRow("edit sent after the approval")
        << true << none << EditWhilePending::SentAfterDecision << none << none << "approved" << before;
    QTest::newRow("edit sent after the return")
        << false << none << EditWhilePending::SentAfterDecision << none << none << "rejected" << "";
    QTest::newRow("edit sent before the return with a reason")
        << false << reason << EditWhilePending::SentBeforeDecision << none << none << "rejected" << reason;
    QTest::newRow("edit sent after the return with a reason")
        << false << reason << EditWhilePending::SentAfterDecision << none << none << "rejected" << reason;
    // The device's own choice of the state or the comment is an edit like any other and stands.
    QTest::newRow("state chosen here, sent after the approval")
        << true << none << EditWhilePending::SentAfterDecision << "disagreed" << none << "disagreed" << before;
    // Both sides changed the comment: the reviewer wrote "Replace the seal", the device "Seal
    // replaced". The device's text wins because it was edited here, while the state, untouched on
    // the device, still becomes "rejected".
    QTest::newRow("comment written here, sent after the return with a reason")
        << false << reason << EditWhilePending::SentAfterDecision << none << mine << "rejected" << mine;
}

// An edit made on the device while its document waits for approval reaches the server
// and survives the decision, whenever it goes out; the device ends with both. A return's
// reason reaches the device as the agreement comment.
void TestSyncService::approvalStateComesBack()
{
    QFETCH(bool, approve);
    QFETCH(QString, reviewerComment);
    QFETCH(EditWhilePending, edit);
    QFETCH(QString, stateChosenHere);
    QFETCH(QString, commentWrittenHere);
    QFETCH(QString, state);
    QFETCH(QString, comment);
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    f.addDocument(QStringLiteral("doc"));
    // Not queued by this statement, but addDocument has already queued the document and it has not
    // been sent yet, so the comment goes out with it.
    f.exec(QStringLiteral("UPDATE documents SET agreement_comment = ? WHERE id = 'doc'"), {kCommentBeforeSending});

    test::await(f.service.sendForApproval(QStringLiteral("doc")));
    QCOMPARE(f.agreementOf(QStringLiteral("doc")), QStringLiteral("pending"));
    // The copy is clean once it has been sent, so an edit made below is the only local change the
    // later runs have to deal with.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE dirty = 1")), 0);

    const QString conclusion = edit == EditWhilePending::None ? QString() : QStringLiteral("edited while pending");
    if (edit != EditWhilePending::None)
        f.editDocument(QStringLiteral("doc"), conclusion, stateChosenHere, commentWrittenHere);
    int conflicts = 0;
    // Sends the edit while the review is still open. In the other case it stays in the outbox and
    // first meets the server after the decision.
    if (edit == EditWhilePending::SentBeforeDecision)
        conflicts += test::await(f.service.syncNow()).conflicts;
    // The account administers its company, so it may decide.
    const SyncApiClient reviewer = test::await(buildSyncApiClient(f.store));
    test::await(reviewer.decideReview(QStringLiteral("doc"), approve,
                                      reviewerComment.isNull() ? std::nullopt : std::optional(reviewerComment)));

    // Brings the decision back, and for an edit not sent until now also sends it, based on a
    // version older than the decision.
    conflicts += test::await(f.service.syncNow()).conflicts;
    // Summed over both runs. The decision and the edit touch the same document, yet neither order
    // may be reported as a conflict.
    QCOMPARE(conflicts, 0);
    QCOMPARE(f.agreementOf(QStringLiteral("doc")), state);
    QCOMPARE(f.columnOf(QStringLiteral("doc"), QStringLiteral("agreement_comment")), comment);
    QCOMPARE(f.conclusionOf(QStringLiteral("doc")), conclusion);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE dirty = 1")), 0);
    // The device and the server are checked separately, since an edit that was kept here but lost
    // there would otherwise go unnoticed.
    const SyncJson onServer = f.serverRowOf(reviewer, QStringLiteral("doc"));
    QCOMPARE(textIn(onServer, "agreement_status"), state);
    QCOMPARE(textIn(onServer, "agreement_comment"), comment);
    QCOMPARE(textIn(onServer, "conclusion"), conclusion);
}

// The reviewer approves while an edit waits here; while the push of that edit is being
// answered, the user edits again. The second edit goes out on the version the first one
// made, from a copy that has not seen the approval yet, and the approval still stands.
void TestSyncService::approvalSurvivesAnEditMadeWhileThePushIsAnswered()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    f.addDocument(QStringLiteral("doc"));
    test::await(f.service.sendForApproval(QStringLiteral("doc")));
    f.editDocument(QStringLiteral("doc"), QStringLiteral("first"));
    const SyncApiClient reviewer = test::await(buildSyncApiClient(f.store));
    // Decided directly on the server, so the device doesn't know of it: its copy still says
    // "pending" and has "first" waiting to be sent.
    test::await(reviewer.decideReview(QStringLiteral("doc"), true, std::nullopt));

    auto gate = std::make_shared<RequestGate>();
    ScriptedReply held;
    held.answerGate = gate;
    f.server.script("POST", QStringLiteral("/sync/push"), held);
    QCoro::Task<SyncSummary> running = f.service.syncNow();
    // Once the gate is holding, the push has reached the server with "first" in it, and nothing
    // edited from here on can be part of it.
    QTRY_VERIFY_WITH_TIMEOUT(gate->holding(), kWait);
    // Marks the row again while its push is unanswered. The answer must confirm only the first
    // edit; if it cleared this mark too, "second" would never be sent.
    f.editDocument(QStringLiteral("doc"), QStringLiteral("second"));
    gate->open();
    QCOMPARE(test::await(std::move(running)).conflicts, 0);
    // The pull left the edited copy alone, so it still says "pending".
    QCOMPARE(f.agreementOf(QStringLiteral("doc")), QStringLiteral("pending"));

    // Sends "second" and then takes in the approval, which the run before could not write over the
    // edited copy.
    QCOMPARE(test::await(f.service.syncNow()).conflicts, 0);
    QCOMPARE(f.agreementOf(QStringLiteral("doc")), QStringLiteral("approved"));
    QCOMPARE(f.conclusionOf(QStringLiteral("doc")), QStringLiteral("second"));
    const SyncJson onServer = f.serverRowOf(reviewer, QStringLiteral("doc"));
    QCOMPARE(textIn(onServer, "agreement_status"), QStringLiteral("approved"));
    QCOMPARE(textIn(onServer, "conclusion"), QStringLiteral("second"));
}

void TestSyncService::endedMembership_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ended");
    // Only a detail equal to this code ends the membership. The other two rows are also 401
    // answers, one of them with the code inside a longer text, and must stay ordinary errors.
    QTest::newRow("membership ended") << QByteArray(R"({"detail":"membership_ended"})") << true;
    QTest::newRow("plain 401") << QByteArray(R"({"detail":"Invalid token"})") << false;
    QTest::newRow("code only inside another text") << QByteArray(R"({"detail":"not membership_ended yet"})") << false;
}

void TestSyncService::endedMembership()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ended);
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    // One document the company already has and one it has never received: the two are treated
    // differently when the membership ends.
    f.addDocument(QStringLiteral("synced"));
    test::await(f.service.syncNow());
    f.addDocument(QStringLiteral("unsent"));
    f.server.script("POST", QStringLiteral("/sync/push"), answer(401, body));

    try {
        test::await(f.service.syncNow());
        QFAIL("the sync did not fail");
    } catch (const SyncMembershipEnded &error) {
        QVERIFY(ended);
        // Counts what stays on the device, here the document 'unsent'.
        QCOMPARE(error.keptDocuments(), 1);
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Вы больше не состоите в компании.")));
    } catch (const SyncApiException &error) {
        QVERIFY(!ended);
        QCOMPARE(error.statusCode(), 401);
    }
    if (ended) {
        // 'synced' is removed because the company holds it, while 'unsent' exists nowhere else and
        // is kept. Two queries make sure that the one row left is the right one.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = 'unsent'")), 1);
        QCOMPARE(f.token(), std::nullopt);
        QCOMPARE(f.gate.hasSession(), std::optional<bool>(false));
    } else {
        // An ordinary 401 leaves the documents and the token alone; the user is not signed out for
        // it.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents")), 2);
        QVERIFY(f.token().has_value());
    }
}

void TestSyncService::endedMembershipMetWhileSendingForApproval()
{
    Fixture f;
    f.signInWithCompany(QStringLiteral("eng@example.ru"));
    f.addDocument(QStringLiteral("unsent"));
    // The company ends the membership before the pull that would settle the binding.
    QVERIFY(test::await(f.service.companyAwaitsPull()));
    f.server.script("POST", QStringLiteral("/sync/pull"), answer(401, QByteArray(R"({"detail":"membership_ended"})")), -1);

    QVERIFY_THROWS_EXCEPTION(SyncMembershipEnded, test::await(f.service.sendForApproval(QStringLiteral("unsent"))));
    // As a run would: signed out here, the work that never reached the company kept.
    QCOMPARE(f.token(), std::nullopt);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = 'unsent'")), 1);
    // The company is settled before anything is sent, so the ended membership is met at that pull
    // and the document never leaves the device.
    QVERIFY(f.server.requestsTo(QStringLiteral("/sync/push")).isEmpty());
}

void TestSyncService::signOut_data()
{
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("revokedElsewhere");
    QTest::addColumn<SignOutOutcome>("outcome");
    QTest::newRow("here") << false << false << true << false << SignOutOutcome::Confirmed;
    QTest::newRow("everywhere") << true << false << true << false << SignOutOutcome::Confirmed;
    // The session can't be ended on the server, but the device signs out all the same. Only the
    // outcome tells the caller that other sessions may live on.
    QTest::newRow("everywhere, server unreachable") << true << true << true << false << SignOutOutcome::Unreachable;
    QTest::newRow("no token stored") << false << false << false << false << SignOutOutcome::Confirmed;
    // The server refuses a session another sign-in ended: nothing is left of it there, but
    // it could end no other session.
    QTest::newRow("here, session ended elsewhere") << false << false << true << true << SignOutOutcome::Confirmed;
    QTest::newRow("everywhere, session ended elsewhere")
        << true << false << true << true << SignOutOutcome::OthersNotEnded;
}

void TestSyncService::signOut()
{
    QFETCH(bool, everywhere);
    QFETCH(bool, serverDown);
    QFETCH(bool, signedIn);
    QFETCH(bool, revokedElsewhere);
    QFETCH(SignOutOutcome, outcome);
    Fixture f;
    // Made while the token is still stored, because after sign-out the store could no longer
    // supply it. It is used at the end to try the old token on the server.
    std::optional<SyncApiClient> client;
    if (signedIn) {
        f.signInWithCompany(QStringLiteral("eng@example.ru"));
        client = test::await(buildSyncApiClient(f.store));
    }
    if (serverDown) {
        ScriptedReply drop;
        drop.drop = true;
        f.server.script("POST", QStringLiteral("/auth/logout-all"), drop, -1);
    }
    if (revokedElsewhere) {
        // A second session of the same account ends all sessions, the device's included, so the
        // token stored here is already refused when the sign-out starts.
        SyncApiClient other(f.server.baseUrl());
        other.setToken(test::await(other.login(QStringLiteral("eng@example.ru"), kPassword)).accessToken);
        test::await(other.logoutAll());
    }
    f.server.clearRequests();

    QCOMPARE(test::await(f.service.signOut(everywhere)), outcome);
    // The local result doesn't depend on the outcome: token, company and session are gone even if
    // the server could not be reached.
    QCOMPARE(f.token(), std::nullopt);
    QCOMPARE(test::await(f.store.orgId()), std::nullopt);
    QCOMPARE(f.gate.hasSession(), std::optional<bool>(false));
    // The owner of the device outlives the sign-out. Documents may still be stored here, and a
    // later sign-in has to recognise whether it comes from another account.
    QCOMPARE(f.setting(QStringLiteral("device_owner_account")).has_value(), signedIn);
    if (signedIn) {
        QVERIFY(!f.server.requestsTo(everywhere ? QStringLiteral("/auth/logout-all") : QStringLiteral("/auth/logout")).isEmpty());
        // Left out for the unreachable server, which never heard of the sign-out and may still
        // accept the token.
        if (!serverDown)
            QVERIFY_THROWS_EXCEPTION(SyncApiException, test::await(client->accountInfo()));
    } else {
        // Without a stored token there is no session to end, so the server isn't asked at all.
        QVERIFY(f.server.requests().isEmpty());
    }
}

void TestSyncService::passwordChangeClearsTheFlag()
{
    Fixture f;
    const QString temporary = f.server.signupAccount(QStringLiteral("temp@example.ru"));
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"), QStringLiteral("temp@example.ru"), temporary));
    QVERIFY(test::await(f.store.mustChangePassword()));
    QCOMPARE(f.gate.mustChangePassword(), std::optional<bool>(true));
    // Binding a company is refused until the temporary password is replaced, even though the
    // sign-in itself succeeded.
    QVERIFY_THROWS_EXCEPTION(SyncMustChangePassword,
                             test::await(f.service.ensureSyncOrgForActiveProfile(QStringLiteral("host"), std::nullopt,
                                                                                 std::nullopt, QStringLiteral("Acme"),
                                                                                 std::nullopt)));

    const AccountInfo info = test::await(f.service.changePassword(QStringLiteral("new-password-1")));
    QVERIFY(!info.mustChangePassword);
    QVERIFY(!test::await(f.store.mustChangePassword()));
    QCOMPARE(f.gate.mustChangePassword(), std::optional<bool>(false));
    // Compared byte for byte: the request carries the new password and nothing else.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/change-password")).last().body,
             QByteArray(R"({"new_password":"new-password-1"})"));
}

void TestSyncService::bindingNeedsACompanyName()
{
    Fixture f;
    // Nobody is signed in at this point, and that is reported before the company's name matters.
    QVERIFY_THROWS_EXCEPTION(SyncNotConfigured,
                             test::await(f.service.ensureSyncOrgForActiveProfile(QStringLiteral("host"), std::nullopt,
                                                                                 std::nullopt, QStringLiteral("Acme"),
                                                                                 std::nullopt)));
    f.server.createAccount(QStringLiteral("eng@example.ru"), kPassword);
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("eng@example.ru"), kPassword));
    f.server.clearRequests();
    try {
        // Three spaces count as no name. The message compared below is the one for a missing name,
        // and the empty log shows that the refusal is made before any request.
        test::await(f.service.ensureSyncOrgForActiveProfile(QStringLiteral("host"), std::nullopt, std::nullopt,
                                                            QStringLiteral("   "), std::nullopt));
        QFAIL("a blank name was accepted");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("У активной компании не указано название"));
    }
    QVERIFY(f.server.requests().isEmpty());
}

void TestSyncService::bindingRetriesWithoutRefusedInn()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("eng@example.ru"), kPassword);
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("eng@example.ru"), kPassword));
    // Only a creation that mentions the tax number is refused; a second attempt without it gets
    // the server's normal answer.
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/auth/companies"), "\"inn\"",
                               answer(422, R"({"detail":"Invalid INN"})"));

    test::await(f.service.ensureSyncOrgForActiveProfile(QStringLiteral("host"), QStringLiteral("boss@acme.ru"),
                                                        QStringLiteral("77-07 083 893"), QStringLiteral(" Acme "),
                                                        QStringLiteral("+7 900 000-00-00")));
    const QList<test::RecordedRequest> creations = f.server.requestsTo(QStringLiteral("/auth/companies"));
    // First "77-07 083 893", reduced to the digits 7707083893, is refused with 422; then the same
    // company is created without a number. Giving up after the first answer would leave the
    // account unbound.
    QCOMPARE(creations.size(), 2);
    QVERIFY(creations.at(0).body.contains("\"inn\":\"7707083893\""));
    QVERIFY(!creations.at(1).body.contains("\"inn\""));
    QVERIFY(test::await(f.service.isConfigured()));
    QVERIFY(test::await(f.store.deviceId()).has_value());
    QVERIFY(test::await(f.service.settleBoundCompany()));
    QCOMPARE(f.selected.last().name, QStringLiteral("Acme"));

    // Bound already: a second binding changes nothing.
    f.server.clearRequests();
    // The name differs from the bound "Acme" in its case only and still counts as the same
    // company, so it is neither created nor selected again.
    test::await(f.service.ensureSyncOrgForActiveProfile(QStringLiteral("host"), std::nullopt, std::nullopt,
                                                        QStringLiteral("acme"), std::nullopt));
    QVERIFY(f.server.requestsTo(QStringLiteral("/auth/companies")).isEmpty());
    QVERIFY(f.server.requestsTo(QStringLiteral("/auth/select-company")).isEmpty());
}

void TestSyncService::existingCompanyIsSelectedAfterConflict()
{
    Fixture f;
    f.server.createAccount(QStringLiteral("eng@example.ru"), kPassword);
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("eng@example.ru"), kPassword));
    // The account already belongs to a company with this tax number.
    const AddedCompany first = test::await(f.service.addCompany(std::nullopt, std::nullopt, QStringLiteral("host"),
                                                                QStringLiteral("Acme"), QStringLiteral("7707083893")));
    f.server.clearRequests();

    // The name is new but the number is the same, so the server answers the creation with a
    // conflict. The service then selects the account's own company with that number, which takes
    // one request of each kind and gives the first id back.
    const AddedCompany again = test::await(f.service.addCompany(std::nullopt, std::nullopt, QStringLiteral("host"),
                                                                QStringLiteral("Acme Service"), QStringLiteral("7707083893")));
    QCOMPARE(again.orgId, first.orgId);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/companies")).size(), 1);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/select-company")).size(), 1);
    QCOMPARE(test::await(f.store.orgId()), first.orgId);

    // A company of another account holds the number and this account has none: the conflict stands.
    Fixture g;
    g.server.createCompanyAccount(QStringLiteral("other@example.ru"), kPassword, QStringLiteral("Other"),
                                  QStringLiteral("1234567894"));
    g.server.createAccount(QStringLiteral("x@example.ru"), kPassword);
    test::await(g.service.signIn(g.server.baseUrl(), QStringLiteral("host"), QStringLiteral("x@example.ru"), kPassword));
    try {
        test::await(g.service.addCompany(std::nullopt, std::nullopt, QStringLiteral("host"), QStringLiteral("Third"),
                                         QStringLiteral("1234567894")));
        QFAIL("the conflict was not passed on");
    } catch (const SyncApiException &error) {
        // The service can't select a company the account does not belong to, so the 409 reaches
        // the caller and the device stays unbound.
        QCOMPARE(error.statusCode(), 409);
    }
    QVERIFY(!test::await(g.service.isConfigured()));
}

void TestSyncService::joiningByInviteBindsTheCompany()
{
    Fixture f;
    const QString adminToken = f.server.createCompanyAccount(QStringLiteral("admin@example.ru"), kPassword, QStringLiteral("Acme"));
    const QString code = f.server.createInvite(adminToken);
    f.server.createAccount(QStringLiteral("eng@example.ru"), kPassword);
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("eng@example.ru"), kPassword));
    QVERIFY(!test::await(f.service.isConfigured()));

    const AuthSession session = test::await(f.service.joinByInvite(QStringLiteral("  ") + code + QStringLiteral(" "), QStringLiteral("host")));
    // The invite code was given with spaces around it; the exact body shows that they are removed
    // before sending.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/join/invite")).last().body,
             QByteArray(R"({"code":")") + code.toUtf8() + QByteArray(R"("})"));
    QCOMPARE(test::await(f.store.orgId()), session.orgId);
    QVERIFY(test::await(f.store.deviceId()).has_value());
    // A member who joins by invite has no admin rights, unlike the account that came with its own
    // company in the first test.
    QVERIFY(!test::await(f.store.isAdmin()));
    QVERIFY(test::await(f.service.isConfigured()));
    QVERIFY(test::await(f.service.settleBoundCompany()));
    QCOMPARE(f.selected.last().name, QStringLiteral("Acme"));
}

void TestSyncService::joiningByInnLeavesNoCompany()
{
    Fixture f;
    f.server.createCompanyAccount(QStringLiteral("admin@example.ru"), kPassword, QStringLiteral("Acme"),
                                  QStringLiteral("7707083893"));
    f.server.createAccount(QStringLiteral("eng@example.ru"), kPassword);
    test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("eng@example.ru"), kPassword));
    // A company id from before is planted, to show that joining clears it instead of leaving the
    // device bound to it.
    test::await(f.store.setOrgId(QStringLiteral("stale")));

    const AuthSession session = test::await(f.service.joinByInn(QStringLiteral(" 7707083893 ")));
    // Joining by tax number gives only a pending membership. The token of the answer is stored,
    // but there is no company to work in yet and so no device registration.
    QCOMPARE(session.pending.size(), 1);
    QCOMPARE(session.pending.first().name, QStringLiteral("Acme"));
    QCOMPARE(f.token(), session.accessToken);
    QCOMPARE(test::await(f.store.orgId()), std::nullopt);
    QCOMPARE(test::await(f.store.deviceId()), std::nullopt);

    try {
        test::await(f.service.joinByInn(QStringLiteral("1234567894")));
        QFAIL("an unknown tax number was accepted");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 404);
    }
}

void TestSyncService::registrationSignsInToTheNewOrganisation()
{
    Fixture f;
    test::await(f.service.registerOrganization(f.server.baseUrl(), QStringLiteral("host"), QStringLiteral("boss@acme.ru"),
                                               QString::fromLatin1(test::TestSyncServer::kRegistrationCode),
                                               QStringLiteral("Acme"), QStringLiteral("long-password")));
    QCOMPARE(f.setting(QStringLiteral("sync_base_url")), f.server.baseUrl());
    QCOMPARE(f.setting(QStringLiteral("sync_account_email")), QStringLiteral("boss@acme.ru"));
    QVERIFY(test::await(f.service.isConfigured()));
    QVERIFY(test::await(f.store.isAdmin()));
    QVERIFY(test::await(f.store.deviceId()).has_value());
    // Registration leaves the owner of the device unset, unlike a sign-in, which records the
    // account.
    QVERIFY(!f.setting(QStringLiteral("device_owner_account")).has_value());

    Fixture g;
    try {
        test::await(g.service.registerOrganization(g.server.baseUrl(), QStringLiteral("host"), QStringLiteral("a@b.ru"),
                                                   QStringLiteral("wrong"), QStringLiteral("Org"), QStringLiteral("long-password")));
        QFAIL("a wrong registration code was accepted");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 403);
    }
    // A refused registration leaves no token behind.
    QVERIFY(!test::await(g.service.isSignedIn()));
}

void TestSyncService::lateBindingStoresNothing_data()
{
    QTest::addColumn<bool>("otherAccountSignsIn");
    QTest::newRow("signed out meanwhile") << false;
    QTest::newRow("another account signed in meanwhile") << true;
}

void TestSyncService::lateBindingStoresNothing()
{
    QFETCH(bool, otherAccountSignsIn);
    Fixture f;
    f.signInWithCompany(QStringLiteral("first@example.com"));
    f.server.createCompanyAccount(QStringLiteral("second@example.com"), kPassword, QStringLiteral("Bravo"));
    // The device looks bound elsewhere, so the binding selects the account's company;
    // the answer to that selection comes late.
    test::await(f.store.setOrgId(QStringLiteral("elsewhere")));
    const auto held = std::make_shared<RequestGate>();
    ScriptedReply slow;
    slow.answerGate = held;
    f.server.script("POST", QStringLiteral("/auth/select-company"), slow);

    // The log isn't cleared here, so the wait below looks for one selection more than before, not
    // for a fixed number.
    const qsizetype selectionsBefore = f.server.requestsTo(QStringLiteral("/auth/select-company")).size();
    auto binding = f.service.ensureSyncOrgForActiveProfile(QStringLiteral("test-host"), std::nullopt, std::nullopt,
                                                           QStringLiteral("Acme"), std::nullopt);
    // The account is read; the selection is then under way, its answer held.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requestsTo(QStringLiteral("/auth/select-company")).size() > selectionsBefore,
                             20'000);
    // Both cases change the session while the answer to the selection is held back. The binding
    // still believes in the first account, and its answer now belongs to a session that is gone.
    if (otherAccountSignsIn)
        test::await(f.service.signIn(f.server.baseUrl(), QStringLiteral("test-host"),
                                     QStringLiteral("second@example.com"), kPassword));
    else
        test::await(f.service.signOut());
    // Taken after the session has changed and before the gate opens, so these are the values that
    // the late answer must not overwrite.
    const std::optional<QString> token = test::await(f.store.accessToken());
    const std::optional<QString> org = test::await(f.store.orgId());
    const std::optional<QString> device = test::await(f.store.deviceId());
    const std::optional<QString> toAdopt = test::await(f.store.companyToAdopt());
    held->open();

    // The binding notices on its return that the session is another one and throws instead of
    // storing the company it selected.
    QVERIFY_THROWS_EXCEPTION(SyncSessionChanged, test::await(std::move(binding)));
    // The session that stands now is left exactly as it was.
    QCOMPARE(test::await(f.store.accessToken()), token);
    QCOMPARE(test::await(f.store.orgId()), org);
    QCOMPARE(test::await(f.store.deviceId()), device);
    QCOMPARE(test::await(f.store.companyToAdopt()), toAdopt);
    // Ties the snapshot to the case: a token exists only if the other account signed in. This
    // keeps the comparisons above from passing on a session that was never set up.
    QCOMPARE(token.has_value(), otherAccountSignsIn);
}

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
