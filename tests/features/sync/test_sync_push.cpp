/*
 * Tests the sending half of the sync against a server run inside the test. Local edits go through
 * ChangeRecorder, which queues them in sync_outbox; SyncPushService sends the queue in batches of
 * up to 25 and applies each answer to the rows and the queue. The server can be scripted to
 * refuse, fail, hang or leave results out, and the tests then compare its recorded requests with
 * the database. The main distinction is between a refusal, which is charged to a single row, and a
 * failure, which ends the run and leaves the rows unmarked.
 */
#include "core/database/app_database.h"
#include "core/network/http_call.h"
#include "core/sync/change_recorder.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"
#include "support/test_sync_server.h"

#include <QtTest>

using namespace kelmor;
using devserver::ScriptedReply;
using std::chrono::milliseconds;

namespace {

const char *const kTime = "2025-03-01T10:00:00.000";

ScriptedReply answer(int status, QByteArray body = {})
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Padded to two digits, so c03 sorts before c17 and text order follows the order of queueing for
// every id used here.
QString clientId(int i) { return QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')); }

// Queues new clients through the change recorder, one transaction each, oldest first.
void queueClients(AppDatabase &db, int from, int count)
{
    // Separate transactions give each client its own place in the queue. Tests that script an
    // answer for c25 rely on c00 to c24 filling the first batch.
    for (int i = from; i < from + count; ++i) {
        const QString id = clientId(i);
        test::await(db.transaction([id](SqlConnection &c) {
            c.execute(QStringLiteral("INSERT INTO clients (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                      {id, QStringLiteral("Client ") + id, kTime, kTime});
            ChangeRecorder().markUpsert(c, QStringLiteral("clients"), id);
        }));
    }
}

void editRow(AppDatabase &db, const QString &table, const QString &id, const QString &column, const QString &value)
{
    // The lambda captures by copy, so it stays valid while the task runs.
    test::await(db.transaction([=](SqlConnection &c) {
        // Table and column names cannot be bound as parameters and are put into the text, so
        // callers must pass fixed names. The value and the id are bound.
        c.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(table, column), {value, id});
        ChangeRecorder().markUpsert(c, table, id);
    }));
}

int eventsIn(const test::RecordedRequest &request)
{
    // The body must be valid JSON with an events array; parse throws on anything else, which fails
    // the test.
    const auto json = nlohmann::json::parse(request.body.toStdString());
    return int(json["events"].size());
}

// The order of the members matters: the token comes from the server, and the client needs both the
// server's address and the token.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    test::TestSyncServer server;
    QString token = server.createCompanyAccount(QStringLiteral("eng@example.ru"), QStringLiteral("password-1"),
                                                QStringLiteral("Acme"));
    SyncApiClient client{server.baseUrl(), token};

    Fixture()
    {
        test::startSteppingClock();
        // The members, including the account on the server, exist before this body runs. Clearing
        // here makes request counts start at zero for the test itself.
        server.clearRequests();
    }
    // The clock override belongs to no single fixture, so it must be taken back here or it would
    // reach into the next test.
    ~Fixture() { clearClockOverride(); }

    SyncPushOutcome push()
    {
        // A new service for every run means that nothing can be remembered in memory; attempts and
        // errors must carry over through the database.
        SyncPushService service(db, client);
        return test::await(service.pushPending());
    }

    int stuck()
    {
        SyncPushService service(db, client);
        return test::await(service.stuckCount());
    }

    std::optional<SqlRow> query(const QString &sql, const SqlParams &params = {})
    {
        return test::await(db.run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); }));
    }

    // Dereferences the row without a check, so it suits COUNT queries and rows known to exist.
    qint64 count(const QString &sql) { return query(sql)->at(0).toLongLong(); }

    std::optional<SqlRow> outbox(const QString &id)
    {
        // Looks up by entity id without the table, so a test must not reuse an id across tables.
        // No value means that nothing is queued for that id.
        return query(QStringLiteral("SELECT * FROM sync_outbox WHERE entity_id = ?"), {id});
    }

    QString insertDocument(const QString &id)
    {
        test::await(db.transaction([id](SqlConnection &c) {
            // pdf_path is filled so that tests can see whether a push or a conflict touches the
            // local PDF fields.
            c.execute(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, "
                                     "created_at, updated_at, pdf_path) VALUES (?, 'defect_report', 'D-1', 'draft', "
                                     "'ru', ?, ?, 'generated/doc.pdf')"),
                      {id, kTime, kTime});
            ChangeRecorder().markUpsert(c, QStringLiteral("documents"), id);
        }));
        return id;
    }
};

} // namespace

class TestSyncPush : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sixtyChangesGoOutInThreeBatches();
    void refusedBatchIsResentSingly();
    void refusalsPileUpUntilStuck();
    void longRefusalIsCapped();
    void failuresEndTheRun_data();
    void failuresEndTheRun();
    void timeoutIsRetriedOnce();
    void editDuringFlightStaysDirty();
    void conflictTakesTheServerRow();
    void omittedResultsEndTheRun();
    void serverNumberMarksThePdfOutdated();
    void vanishedRowsAndForeignTablesAreNotSent();
};

void TestSyncPush::sixtyChangesGoOutInThreeBatches()
{
    Fixture f;
    queueClients(f.db, 0, 60);
    const SyncPushOutcome outcome = f.push();
    QCOMPARE(outcome.pushed, 60);
    QCOMPARE(outcome.conflicts, 0);
    const QList<test::RecordedRequest> pushes = f.server.requestsTo(QStringLiteral("/sync/push"));
    QCOMPARE(pushes.size(), 3);
    // 60 rows split into 25, 25 and 10, oldest first: the first batch runs from c00 to c24.
    QCOMPARE(eventsIn(pushes[0]), 25);
    QCOMPARE(eventsIn(pushes[1]), 25);
    QCOMPARE(eventsIn(pushes[2]), 10);
    const auto first = nlohmann::json::parse(pushes[0].body.toStdString())["events"];
    QCOMPARE(QString::fromStdString(first[0]["id"].get<std::string>()), clientId(0));
    QCOMPARE(QString::fromStdString(first[24]["id"].get<std::string>()), clientId(24));
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox"), 0);
    // An accepted row must have all three marks: no longer dirty, a server revision, and a sync
    // time.
    QCOMPARE(f.count("SELECT COUNT(*) FROM clients WHERE dirty = 0 AND server_rev > 0 AND last_synced_at IS NOT NULL"),
             60);

    // Another device pulls what was pushed.
    test::TempDataRoot otherRoot;
    // The second data root is created just before this database, so that it stands for another
    // device and does not share the first one's file.
    AppDatabase other;
    InMemoryCredentialStore credentials;
    SyncConfigStore store(other, credentials);
    SyncApplyService apply(other, store);
    // Cursor 0 asks for everything from the start, so the page holds all 60 clients.
    const PullResponse page = test::await(f.client.pull(0));
    QCOMPARE(page.changes.size(), 60);
    test::await(apply.applyPull(page));
    const QVariant pulled = test::await(other.run([](SqlConnection &c) {
        // Pulled rows must arrive with dirty = 0, or this device would send them straight back.
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE dirty = 0 AND name LIKE 'Client c%'"));
    }));
    QCOMPARE(pulled.toLongLong(), 60);
}

void TestSyncPush::refusedBatchIsResentSingly()
{
    Fixture f;
    queueClients(f.db, 0, 25);
    // The -1 keeps the script in force, so c03 is refused inside the batch and again when sent
    // alone.
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/sync/push"), "\"id\":\"c03\"",
                               answer(422, "bad\n\n   value   for c03"), -1);
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/sync/push"), "\"id\":\"c17\"",
                               answer(409, "{\"detail\":\"taken\"}"), -1);
    const SyncPushOutcome outcome = f.push();
    // One refused row must not hold up its neighbours: 25 minus c03 and c17 leaves 23 accepted.
    QCOMPARE(outcome.pushed, 23);
    const QList<test::RecordedRequest> pushes = f.server.requestsTo(QStringLiteral("/sync/push"));
    // One request for the whole batch, then one for each of its 25 rows, because the refusal does
    // not tell which row caused it.
    QCOMPARE(pushes.size(), 1 + 25);
    QCOMPARE(eventsIn(pushes[0]), 25);
    for (int i = 1; i < pushes.size(); ++i)
        QCOMPARE(eventsIn(pushes[i]), 1);

    const std::optional<SqlRow> refused = f.outbox("c03");
    // Only the single resend is charged to the row. Counting the refused batch as well would give
    // 2 here and bring rows to the stuck limit too early.
    QCOMPARE(refused->integer("attempts"), 1);
    // Runs of blanks and line breaks in the server's text are folded into single blanks before it
    // is stored.
    QCOMPARE(refused->text("last_error"), QStringLiteral("HTTP 422: bad value for c03"));
    QCOMPARE(f.outbox("c17")->text("last_error"), QStringLiteral("HTTP 409: {\"detail\":\"taken\"}"));
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox"), 2);
    // The refused row keeps its dirty mark, so it still counts as unsent.
    QCOMPARE(f.count("SELECT dirty FROM clients WHERE id = 'c03'"), 1);
}

void TestSyncPush::refusalsPileUpUntilStuck()
{
    Fixture f;
    queueClients(f.db, 0, 1);
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/sync/push"), "\"id\":\"c00\"", answer(422, "no"), -1);
    for (int run = 1; run <= 3; ++run) {
        f.server.clearRequests();
        QCOMPARE(f.push().pushed, 0);
        // A single refused event is sent once per run, not again.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/push")).size(), 1);
        // Each run adds exactly one attempt, so the third brings the row to the limit.
        QCOMPARE(f.outbox("c00")->integer("attempts"), run);
    }
    QCOMPARE(f.stuck(), 1);
    f.server.clearRequests();
    f.push();
    // After three attempts the row is stuck: it stays queued but is left out, and with nothing
    // else to send no request is made.
    QVERIFY(f.server.requestsTo(QStringLiteral("/sync/push")).isEmpty());

    // A new local edit sends it again.
    f.server.clearScripts();
    editRow(f.db, QStringLiteral("clients"), QStringLiteral("c00"), QStringLiteral("name"), QStringLiteral("Fixed"));
    // The edit alone takes the row out of the stuck state, before any push. The refusing script
    // was removed above so that the new version can be accepted.
    QCOMPARE(f.stuck(), 0);
    QCOMPARE(f.push().pushed, 1);
    QVERIFY(!f.outbox("c00"));
}

void TestSyncPush::longRefusalIsCapped()
{
    Fixture f;
    queueClients(f.db, 0, 1);
    // (Qt's HTTP server drops the connection after a 400 of its own, so 413 stands in.)
    f.server.script("POST", QStringLiteral("/sync/push"), answer(413, QByteArray(500, 'x')));
    // A 413 is treated as a refusal of the row, so the run ends normally with nothing pushed
    // instead of throwing.
    QCOMPARE(f.push().pushed, 0);
    QVERIFY(f.outbox("c00"));
    const QString error = f.outbox("c00")->text("last_error");
    // The text is cut at 300 characters and three dots are added. The prefix counts towards the
    // 300: 10 characters of "HTTP 413: " leave room for 290 of the 500 x.
    QCOMPARE(error.size(), 303);
    QVERIFY(error.startsWith(QStringLiteral("HTTP 413: xxx")));
    QVERIFY(error.endsWith(QStringLiteral("x...")));
}

void TestSyncPush::failuresEndTheRun_data()
{
    QTest::addColumn<int>("status");
    // None of these answers says anything about a particular row, unlike 409, 413 and 422 in the
    // other tests. Charging them to rows would make good changes stuck during an outage or after a
    // lost sign-in.
    for (int status : {401, 403, 408, 429, 500, 503})
        QTest::addRow("%d", status) << status;
}

void TestSyncPush::failuresEndTheRun()
{
    QFETCH(int, status);
    Fixture f;
    // 30 clients make a batch of 25 and one of 5, and c25 is the first row of the second.
    queueClients(f.db, 0, 30);
    // The first batch goes through, the second fails.
    f.server.scriptWhenBodyHas("POST", QStringLiteral("/sync/push"), "\"id\":\"c25\"", answer(status, "{}"), -1);
    try {
        f.push();
        QFAIL("the run must end with the failure");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), status);
    }
    // Exactly two requests: the failed batch is neither repeated nor split into single rows.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/push")).size(), 2);
    // What was applied stays applied; the rest stays queued, unmarked.
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox"), 5);
    // No attempt is counted, so any number of such failures leaves the rows ready to send.
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox WHERE attempts > 0"), 0);
}

void TestSyncPush::timeoutIsRetriedOnce()
{
    Fixture f;
    // Short limits keep the hanging replies from holding up the test.
    f.client.setTimeouts({milliseconds(300), milliseconds(300)});
    queueClients(f.db, 0, 2);
    ScriptedReply hang;
    hang.hang = true;
    // Only the first request hangs. The second of the two requests counted below is the retry, and
    // it delivers both clients.
    f.server.script("POST", QStringLiteral("/sync/push"), hang, 1);
    QCOMPARE(f.push().pushed, 2);
    QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/push")).size(), 2);

    queueClients(f.db, 2, 1);
    f.server.clearRequests();
    // Now the retry hangs as well. The timeout must then reach the caller after two requests, not
    // lead to a third, and the client stays queued.
    f.server.script("POST", QStringLiteral("/sync/push"), hang, 2);
    QVERIFY_THROWS_EXCEPTION(HttpTimeoutError, f.push());
    QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/push")).size(), 2);
    QVERIFY(f.outbox(clientId(2)));
}

void TestSyncPush::editDuringFlightStaysDirty()
{
    Fixture f;
    const QString id = f.insertDocument(QStringLiteral("d1"));
    // The user edits the document while the server handles the batch.
    const QString path = f.root.databasePath();
    // The observer runs while the push is waiting for its answer, which places the edit between
    // sending and applying the result.
    f.server.server().setRequestObserver([path, id](const devserver::ServerRequest &request) {
        if (request.path != QLatin1String("/sync/push"))
            return;
        // Opens its own connection to the same database file, as a separate writer, so the edit
        // does not go through the database object that is busy with the push.
        auto connection = SqlConnection::open(path);
        connection->transaction([&] {
            connection->execute(QStringLiteral("UPDATE documents SET repair_object_name = 'edited' WHERE id = ?"), {id});
            ChangeRecorder().markUpsert(*connection, QStringLiteral("documents"), id);
        });
    });
    QCOMPARE(f.push().pushed, 1);
    // Left in place, the observer would edit the document again during the next push, and it would
    // never become clean.
    f.server.server().setRequestObserver({});

    const std::optional<SqlRow> document = f.query(QStringLiteral("SELECT * FROM documents WHERE id = 'd1'"));
    // The answer belongs to the version that was sent. Clearing dirty now would lose the newer
    // edit, so only the server revision is taken over.
    QCOMPARE(document->integer("dirty"), 1);
    const qint64 serverRev = document->integer("server_rev");
    QVERIFY(serverRev > 0);
    // The waiting entry is moved to the revision just accepted. With its old base the next push
    // would look like a conflict with this device's own change.
    QCOMPARE(f.outbox(id)->integer("base_rev"), serverRev);

    // The next run sends the newer version on the accepted revision.
    QCOMPARE(f.push().pushed, 1);
    QVERIFY(!f.outbox(id));
    QCOMPARE(f.query(QStringLiteral("SELECT dirty FROM documents WHERE id = 'd1'"))->integer("dirty"), 0);
    const PullResponse page = test::await(f.client.pull(0));
    // Both pushes concern one document, so the pull shows a single change holding the latest
    // version.
    QCOMPARE(page.changes.size(), 1);
    QCOMPARE(page.changes.first().data["repair_object_name"], SyncJson("edited"));
}

void TestSyncPush::conflictTakesTheServerRow()
{
    Fixture f;
    f.insertDocument(QStringLiteral("d1"));
    QCOMPARE(f.push().pushed, 1);
    const qint64 base = f.query(QStringLiteral("SELECT server_rev FROM documents"))->integer("server_rev");

    // Another device of the company changes the document on the server first.
    PushEvent theirs;
    theirs.table = QStringLiteral("documents");
    theirs.id = QStringLiteral("d1");
    theirs.operation = QStringLiteral("upsert");
    // Built on the current revision, so the server accepts it and moves on. The local edit below
    // still rests on base and is therefore out of date.
    theirs.baseRev = base;
    theirs.data = SyncJson{{"id", "d1"},          {"document_type", "defect_report"}, {"document_number", "D-1"},
                           {"status", "draft"},    {"language", "ru"},                 {"repair_object_name", "theirs"},
                           {"created_at", kTime}, {"updated_at", kTime},              {"pdf_path", "C:\\their.pdf"},
                           {"is_pdf_outdated", 1}};
    QCOMPARE(test::await(f.client.push({theirs})).results.first().status, QStringLiteral("ok"));

    // Both sides now have a different repair_object_name on top of the same revision.
    editRow(f.db, QStringLiteral("documents"), QStringLiteral("d1"), QStringLiteral("repair_object_name"),
            QStringLiteral("mine"));
    const SyncPushOutcome outcome = f.push();
    // A conflict that was settled counts in both numbers: the row was handled, and the server's
    // version won.
    QCOMPARE(outcome.pushed, 1);
    QCOMPARE(outcome.conflicts, 1);
    const std::optional<SqlRow> document = f.query(QStringLiteral("SELECT * FROM documents WHERE id = 'd1'"));
    QCOMPARE(document->text("repair_object_name"), QStringLiteral("theirs"));
    // The other device sent its own path and an outdated mark. Both describe a file on that
    // device, so the local values must stay.
    QCOMPARE(document->text("pdf_path"), QStringLiteral("generated/doc.pdf"));
    QCOMPARE(document->integer("is_pdf_outdated"), 0);
    QCOMPARE(document->integer("dirty"), 0);
    QVERIFY(document->integer("server_rev") > base);
    // The queue entry goes too, so the local text mine is given up and not sent again.
    QVERIFY(!f.outbox(QStringLiteral("d1")));
}

void TestSyncPush::omittedResultsEndTheRun()
{
    Fixture f;
    queueClients(f.db, 0, 30);
    f.server.omitPushResults(-1);
    const SyncPushOutcome outcome = f.push();
    QCOMPARE(outcome.pushed, 0);
    // 30 rows fill two batches, and there are two requests. Rows without a result must not be
    // asked about again and again within one run.
    QCOMPARE(f.server.requestsTo(QStringLiteral("/sync/push")).size(), 2);
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox"), 30);

    // Part of the results missing: the answered rows are applied, the rest wait.
    f.server.omitPushResults(5);
    f.server.clearRequests();
    // With five results left out, 20 of the first 25 rows are applied. The ten still queued are
    // those five and the five clients from c25 on.
    QCOMPARE(f.push().pushed, 20);
    QCOMPARE(f.count("SELECT COUNT(*) FROM sync_outbox"), 10);
}

void TestSyncPush::serverNumberMarksThePdfOutdated()
{
    Fixture f;
    f.insertDocument(QStringLiteral("d1"));
    // The reply also holds a result for clients/zzz, which was never sent. It must be passed over
    // without counting, so pushed stays 1.
    f.server.script("POST", QStringLiteral("/sync/push"),
                    answer(200, R"({"results":[)"
                                R"({"table":"documents","id":"d1","status":"ok","server_rev":5,"server_document_number":"S-1"},)"
                                R"({"table":"clients","id":"zzz","status":"ok","server_rev":6}]})"));
    QCOMPARE(f.push().pushed, 1);
    const std::optional<SqlRow> document = f.query(QStringLiteral("SELECT * FROM documents WHERE id = 'd1'"));
    QCOMPARE(document->text("server_document_number"), QStringLiteral("S-1"));
    // The existing PDF was made before the server assigned S-1, so it no longer shows the
    // document's number.
    QCOMPARE(document->integer("is_pdf_outdated"), 1);
    QCOMPARE(document->integer("server_rev"), 5);
    QCOMPARE(document->integer("dirty"), 0);
}

void TestSyncPush::vanishedRowsAndForeignTablesAreNotSent()
{
    Fixture f;
    queueClients(f.db, 0, 2);
    test::await(f.db.run([](SqlConnection &c) {
        // Deleting directly, without the recorder, leaves the queue entry for c00 pointing at a
        // row that is gone.
        c.execute(QStringLiteral("DELETE FROM clients WHERE id = 'c00'"));
        c.execute(QStringLiteral("INSERT INTO sync_outbox (id, entity_table, entity_id, operation, created_at, attempts) "
                                 "VALUES ('o1', 'app_settings; DROP TABLE clients', 'x', 'upsert', ?, 0)"),
                  {kTime});
    }));
    QCOMPARE(f.push().pushed, 1);
    const QList<test::RecordedRequest> pushes = f.server.requestsTo(QStringLiteral("/sync/push"));
    QCOMPARE(pushes.size(), 1);
    // Only c01 is sent. The entry for c00 has no data left to send and is dropped from the queue.
    QCOMPARE(eventsIn(pushes.first()), 1);
    QVERIFY(!f.outbox("c00"));
    QVERIFY(f.outbox("x")); // left alone, never sent
    // Also shows that the second statement inside the queued table name was not executed: clients
    // still exists and holds c01.
    QCOMPARE(f.count("SELECT COUNT(*) FROM clients"), 1);
}

QTEST_GUILESS_MAIN(TestSyncPush)
#include "test_sync_push.moc"
