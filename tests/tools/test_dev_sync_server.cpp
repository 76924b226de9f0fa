/*
 * Drives a sync server living in the test process through SyncApiClient, so a check covers both
 * the request sent and the answer decoded from it. Each test starts its own server, signs accounts
 * in and carries the access token from one answer into the next call. Pushes yield revisions, and
 * those or a pull's cursor mark where the next pull begins, so a pull shows just what the step
 * before it wrote. Calls made for the administrator without a client method are built by hand and
 * given to the server's API object directly.
 */
#include "core/sync/content_hash.h"
#include "features/sync/data/sync_api_client.h"
#include "support/await_task.h"
#include "support/test_sync_server.h"

#include <QTest>

using namespace kelmor;

namespace {

// Signs up and replaces the temporary password; returns the new account's client.
SyncApiClient signedUp(const QString &baseUrl, const QString &email, const QString &password)
{
    const SignupResponse signup = test::await(SyncApiClient(baseUrl).signup(email));
    // At this point the account has no password but the temporary one from the sign-up answer.
    const AuthSession first = test::await(SyncApiClient(baseUrl).login(email, *signup.tempPassword));
    const SyncApiClient client(baseUrl, first.accessToken);
    test::await(client.changePassword(password));
    // The session that changePassword returns is dropped and the client keeps the token of the
    // first login, so the tests also rely on that token staying valid after the change.
    return client;
}

// Reduces a call to its status code. 200 here means only that no SyncApiException came out,
// whatever success code the server sent, so the result is useful for checking refusals. Exceptions
// of other types pass through and fail the test.
int statusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const SyncApiException &error) {
        return error.statusCode();
    }
    return 200;
}

// A missing column, a null and a value that is not text all come back as an empty string. A
// comparison with an empty string therefore shows that no text is there, not which of the three it
// was.
QString textOf(const PullChange &change, const char *column)
{
    const auto value = change.data.find(column);
    return value != change.data.end() && value->is_string() ? QString::fromStdString(value->get<std::string>())
                                                             : QString();
}

// A client signed in as the administrator of a new company on `server`.
SyncApiClient companyAuthor(test::TestSyncServer &server)
{
    // The token returned with the new account already acts for its company, so the tests push with
    // this client without calling selectCompany first.
    return SyncApiClient(server.baseUrl(), server.createCompanyAccount(QStringLiteral("a@example.ru"),
                                                                       QStringLiteral("author-pw"), QStringLiteral("Acme")));
}

// A new work order as a device would first push it: baseRev keeps its default, and a test that
// edits the document later sets it from a server answer. The id stands both in the event and in
// the row, and the two must agree. Checks further down read back WO-7 and work_order from here.
PushEvent documentEvent(const QString &id)
{
    PushEvent event;
    event.table = QStringLiteral("documents");
    event.id = id;
    event.operation = QStringLiteral("upsert");
    event.data = SyncJson{{"id", id.toStdString()}, {"document_type", "work_order"}, {"document_number", "WO-7"}};
    return event;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table of
// rows for the slot it is named after. No state is kept in the class, so a test can be run alone.
class TestDevSyncServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stateSurvivesARestart();
    void temporaryPasswordMustBeChanged();
    void membershipRequestIsReviewed();
    void invitationJoinsAtOnce();
    void endedMembershipIsReported();
    void approvalQueue();
    void pushFromBeforeTheSendIsTaken_data();
    void pushFromBeforeTheSendIsTaken();
    void sendingAgainAnswersTheReturnReason_data();
    void sendingAgainAnswersTheReturnReason();
    void changeFeedPagesAndConflicts();
    void registrationNeedsTheCode();
};

// Two servers use the same folder one after the other. The inner block destroys the first before
// the second starts, so the account, company, document and blob found afterwards must have come
// from the folder.
void TestDevSyncServer::stateSurvivesARestart()
{
    QTemporaryDir folder;
    QString orgId;
    const QByteArray bytes("file");
    const QString hash = sha256OfBytes(bytes);
    {
        test::TestSyncServer server(folder.path());
        // The address is given with capitals and a trailing space, while the login after the
        // restart uses the plain lower-case form. Both must lead to the same account.
        SyncApiClient client = signedUp(server.baseUrl(), QStringLiteral("Owner@Example.ru "), QStringLiteral("secret-pw"));
        orgId = test::await(client.createCompany(std::nullopt, std::nullopt, QStringLiteral("7707083893"),
                                                 QStringLiteral("Acme"))).orgId;
        // Selecting the company answers with a new session, and its token has to replace the first
        // one before the document and the blob are sent for that company.
        client.setToken(test::await(client.selectCompany(orgId)).accessToken);
        test::await(client.push({documentEvent(QStringLiteral("d1"))}));
        test::await(client.putBlob(hash, bytes));
    }
    test::TestSyncServer again(folder.path());
    // The login names no company, yet the session must already be in the one created before the
    // restart.
    const AuthSession session =
        test::await(SyncApiClient(again.baseUrl()).login(QStringLiteral("owner@example.ru"), QStringLiteral("secret-pw")));
    QCOMPARE(session.orgId, std::optional<QString>(orgId));
    QCOMPARE(session.userId.has_value(), true);
    QCOMPARE(session.companies.size(), 1);
    QCOMPARE(session.companies.first().inn, std::optional<QString>(QStringLiteral("7707083893")));
    const SyncApiClient client(again.baseUrl(), session.accessToken);
    // Cursor 0 reads the feed from its start, so the single document pushed earlier is the only
    // change.
    QCOMPARE(test::await(client.pull(0)).changes.size(), 1);
    QCOMPARE(test::await(client.getBlob(hash)), bytes);
    QCOMPARE(test::await(client.ownedDocumentIds()), QStringList{QStringLiteral("d1")});
    // A wrong password must still be refused, which shows that the login above succeeded because
    // the stored password matched.
    QCOMPARE(statusOf([&] { test::await(SyncApiClient(again.baseUrl()).login(QStringLiteral("owner@example.ru"),
                                                                              QStringLiteral("wrong-pw"))); }),
             401);
}

// Follows one account through the forced password change. Creating a company is refused with 403
// while the temporary password stands; after the change the same client gets as far as the check
// of the company's tax number.
void TestDevSyncServer::temporaryPasswordMustBeChanged()
{
    test::TestSyncServer server;
    const SyncApiClient anonymous(server.baseUrl());
    const SignupResponse signup = test::await(anonymous.signup(QStringLiteral("new@example.ru")));
    QVERIFY(signup.tempPassword && signup.tempPassword->size() >= 8);
    // The same address in capitals counts as a duplicate and gives 409, while text that is no
    // address at all gives 422.
    QCOMPARE(statusOf([&] { test::await(anonymous.signup(QStringLiteral("NEW@example.ru"))); }), 409);
    QCOMPARE(statusOf([&] { test::await(anonymous.signup(QStringLiteral("not-an-email"))); }), 422);

    const AuthSession session = test::await(anonymous.login(QStringLiteral("new@example.ru"), *signup.tempPassword));
    QVERIFY(session.mustChangePassword);
    QVERIFY(!session.orgId);
    const SyncApiClient client(server.baseUrl(), session.accessToken);
    // Written out instead of using statusOf because the error body is checked too. QFAIL is
    // reached only if the call throws nothing.
    try {
        test::await(client.createCompany(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Acme")));
        QFAIL("a temporary password must be changed first");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 403);
        // The first letter is left out so that the message may begin the word with a capital or a
        // small letter.
        QVERIFY(error.body().contains(QLatin1String("assword")));
    }
    // Five characters are too few and give 422. The same call with eleven succeeds, and its
    // session no longer asks for a change.
    QCOMPARE(statusOf([&] { test::await(client.changePassword(QStringLiteral("short"))); }), 422);
    QVERIFY(!test::await(client.changePassword(QStringLiteral("long enough"))).mustChangePassword);
    QVERIFY(test::await(client.accountInfo()).companies.isEmpty());
    // A company with a tax number whose control digits are wrong is refused.
    QCOMPARE(statusOf([&] { test::await(client.createCompany(std::nullopt, std::nullopt, QStringLiteral("1234567890"),
                                                             QStringLiteral("Acme"))); }),
             422);
}

// Asking to join by tax number only lists the company as pending. The engineer cannot select it
// until the administrator has decided, and the role given in that decision then limits what the
// engineer may do.
void TestDevSyncServer::membershipRequestIsReviewed()
{
    test::TestSyncServer server;
    SyncApiClient admin = signedUp(server.baseUrl(), QStringLiteral("admin@example.ru"), QStringLiteral("admin-pw-1"));
    const QString orgId = test::await(admin.createCompany(QStringLiteral("a@example.ru"), std::nullopt,
                                                          QStringLiteral("7707083893"), QStringLiteral("Acme")))
                              .orgId;
    // This token is used twice: by the client for the profile edit, and in the hand-built requests
    // that list and decide the membership requests.
    admin.setToken(test::await(admin.selectCompany(orgId)).accessToken);
    SyncApiClient engineer = signedUp(server.baseUrl(), QStringLiteral("eng@example.ru"), QStringLiteral("eng-pw-12"));

    // The twelve-digit number has correct control digits but belongs to no company on this server,
    // hence 404. Five digits cannot be a tax number, hence 422.
    QCOMPARE(statusOf([&] { test::await(engineer.joinByInn(QStringLiteral("500100732259"))); }), 404);
    QCOMPARE(statusOf([&] { test::await(engineer.joinByInn(QStringLiteral("12345"))); }), 422);
    const AuthSession waiting = test::await(engineer.joinByInn(QStringLiteral("7707083893")));
    QCOMPARE(waiting.pending.size(), 1);
    QCOMPARE(waiting.pending.first().name, QStringLiteral("Acme"));
    QVERIFY(!waiting.orgId);
    // With the token of the waiting session, asking a second time is a conflict and selecting the
    // company is forbidden, because the request is still undecided.
    engineer.setToken(waiting.accessToken);
    QCOMPARE(statusOf([&] { test::await(engineer.joinByInn(QStringLiteral("7707083893"))); }), 409);
    QCOMPARE(statusOf([&] { test::await(engineer.selectCompany(orgId)); }), 403);

    // The administrator sees the request and approves it as a manager (server-only calls).
    devserver::ServerRequest list;
    // Given straight to the API object, this request skips handleRequest, which lower-cases header
    // names. The key therefore has to be written in lower case here.
    list.method = "GET";
    list.path = QStringLiteral("/auth/company/requests");
    list.headers.insert("authorization", "Bearer " + admin.token()->toUtf8());
    const auto requests = nlohmann::json::parse(server.server().api().handle(list).body.toStdString());
    QCOMPARE(int(requests["requests"].size()), 1);
    const std::string accountId = requests["requests"][0]["account_id"].get<std::string>();
    // Copying the first request keeps the administrator's authorization header; only the method,
    // path and body change.
    devserver::ServerRequest decide = list;
    decide.method = "POST";
    decide.path = QStringLiteral("/auth/company/requests/") + QString::fromStdString(accountId);
    decide.body = R"({"approve":true,"role":"manager"})";
    QCOMPARE(server.server().api().handle(decide).status, 200);

    // The engineer still holds the token from the waiting session. The approval was made on the
    // server, so selecting the company now works without a new login.
    const AuthSession member = test::await(engineer.selectCompany(orgId));
    QCOMPARE(member.orgId, std::optional<QString>(orgId));
    QCOMPARE(member.companies.size(), 1);
    // The manager role must not bring administrator rights with it; the refused profile edit below
    // depends on that.
    QVERIFY(member.companies.first().isManager);
    QVERIFY(!member.companies.first().isAdmin);
    QVERIFY(member.pending.isEmpty());

    // Only the administrator edits the company.
    engineer.setToken(member.accessToken);
    // The client now holds a token for the company, so the 403 comes from the role and not from a
    // missing membership. The administrator's edit of the same profile then succeeds.
    QCOMPARE(statusOf([&] { test::await(engineer.updateCompanyProfile(SyncJson{{"name", "Mine"}})); }), 403);
    const CompanySummary profile =
        test::await(admin.updateCompanyProfile(SyncJson{{"name", "Acme Ltd"}, {"phone", "+7 900"}}));
    QCOMPARE(profile.name, QStringLiteral("Acme Ltd"));
    QCOMPARE(profile.phone, std::optional<QString>(QStringLiteral("+7 900")));

    // A device gets a token of its own.
    const AuthSession device = test::await(engineer.registerDevice(QStringLiteral("laptop")));
    QVERIFY(device.deviceId);
    // The device token must differ from the member's own while staying in the same company.
    QVERIFY(device.accessToken != member.accessToken);
    QCOMPARE(device.orgId, std::optional<QString>(orgId));
}

// Unlike a request by tax number, a valid invitation code makes the account a member within the
// one call, with no decision by the administrator.
void TestDevSyncServer::invitationJoinsAtOnce()
{
    test::TestSyncServer server;
    const QString adminToken = server.createCompanyAccount(QStringLiteral("boss@example.ru"), QStringLiteral("boss-pw-1"),
                                                           QStringLiteral("Acme"));
    // The invitation is created with the administrator's token through the API object, and its
    // answer carries the code that the newcomer enters.
    devserver::ServerRequest invite;
    invite.method = "POST";
    invite.path = QStringLiteral("/auth/company/invites");
    invite.headers.insert("authorization", "Bearer " + adminToken.toUtf8());
    const auto created = nlohmann::json::parse(server.server().api().handle(invite).body.toStdString());
    const QString code = QString::fromStdString(created["code"].get<std::string>());

    const SyncApiClient newcomer = signedUp(server.baseUrl(), QStringLiteral("new@example.ru"), QStringLiteral("new-pw-12"));
    QCOMPARE(statusOf([&] { test::await(newcomer.joinByInvite(QStringLiteral("NOPE"))); }), 404);
    const AuthSession joined = test::await(newcomer.joinByInvite(code));
    // The session returned by the join already has the company set, so no selectCompany call
    // follows.
    QVERIFY(joined.orgId);
    QCOMPARE(joined.companies.size(), 1);
    // An invitation is used once.
    const SyncApiClient other = signedUp(server.baseUrl(), QStringLiteral("other@example.ru"), QStringLiteral("other-pw1"));
    // A code that has been used gives the same 404 as one that never existed.
    QCOMPARE(statusOf([&] { test::await(other.joinByInvite(code)); }), 404);
}

// A member removed by the administrator keeps a token that worked a moment ago. The next call with
// it must fail in a way that tells the client why.
void TestDevSyncServer::endedMembershipIsReported()
{
    test::TestSyncServer server;
    const QString adminToken = server.createCompanyAccount(QStringLiteral("boss@example.ru"), QStringLiteral("boss-pw-1"),
                                                           QStringLiteral("Acme"));
    devserver::ServerRequest invite;
    invite.method = "POST";
    invite.path = QStringLiteral("/auth/company/invites");
    invite.headers.insert("authorization", "Bearer " + adminToken.toUtf8());
    const auto created = nlohmann::json::parse(server.server().api().handle(invite).body.toStdString());
    SyncApiClient member = signedUp(server.baseUrl(), QStringLiteral("m@example.ru"), QStringLiteral("member-pw"));
    const AuthSession joined = test::await(member.joinByInvite(QString::fromStdString(created["code"].get<std::string>())));
    member.setToken(joined.accessToken);
    // This pull succeeds with the joined session's token, so the refusal of the same call further
    // down can only be due to the removal.
    QCOMPARE(test::await(member.pull(0)).changes.size(), 0);

    // The copy keeps POST and the administrator's token; the member is named in the path by the
    // user id from the join answer.
    devserver::ServerRequest remove = invite;
    remove.path = QStringLiteral("/auth/company/members/%1/remove").arg(*joined.userId);
    QCOMPARE(server.server().api().handle(remove).status, 200);
    try {
        test::await(member.pull(0));
        QFAIL("an ended membership must be refused");
    } catch (const SyncApiException &error) {
        QCOMPARE(error.statusCode(), 401);
        // The status alone is not enough, since a wrong password also gives 401. The marker in the
        // body sets an ended membership apart.
        QVERIFY(error.body().contains(QLatin1String("membership_ended")));
    }
}

// Takes one document through send, return, send again and approval. After each step the feed is
// pulled from the previous cursor, to show what the devices would receive.
void TestDevSyncServer::approvalQueue()
{
    test::TestSyncServer server;
    const SyncApiClient author = companyAuthor(server);
    // The id contains a slash, so it must stay one piece wherever it becomes part of a URL path.
    // The revision of this push is the cursor for the first pull below.
    const qint64 pushed = test::await(author.push({documentEvent(QStringLiteral("doc/1"))})).results.first().serverRev;
    QCOMPARE(statusOf([&] { test::await(author.sendForApproval(QStringLiteral("missing"))); }), 404);
    // The request and the document use different words for the same state: pending_review here is
    // pending in agreement_status, and a returned decision below becomes rejected there.
    const ApprovalRequest sent = test::await(author.sendForApproval(QStringLiteral("doc/1")));
    QCOMPARE(sent.status, QStringLiteral("pending_review"));

    // The stored document says so in a new version the devices pull; the rest stays.
    const PullResponse pending = test::await(author.pull(pushed));
    QCOMPARE(pending.changes.size(), 1);
    QCOMPARE(textOf(pending.changes.first(), "agreement_status"), QStringLiteral("pending"));
    QCOMPARE(textOf(pending.changes.first(), "document_number"), QStringLiteral("WO-7"));
    // The revision stands both inside the row and beside it, and the two must be equal.
    QCOMPARE(pending.changes.first().data["server_rev"].get<qint64>(), pending.changes.first().serverRev);

    const QList<PendingReviewDocument> queue = test::await(author.pendingReview());
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue.first().id, QStringLiteral("doc/1"));
    QCOMPARE(queue.first().documentType, QStringLiteral("work_order"));
    QCOMPARE(queue.first().number, QStringLiteral("WO-7"));
    QVERIFY(queue.first().updatedAt);

    // The false argument returns the document, here without a reason. It then leaves the review
    // queue.
    QCOMPARE(test::await(author.decideReview(QStringLiteral("doc/1"), false, std::nullopt)), QStringLiteral("returned"));
    QVERIFY(test::await(author.pendingReview()).isEmpty());
    const PullResponse returned = test::await(author.pull(pending.nextCursor));
    QCOMPARE(returned.changes.size(), 1);
    QCOMPARE(textOf(returned.changes.first(), "agreement_status"), QStringLiteral("rejected"));

    // A decision on a document no longer waiting changes nothing.
    QCOMPARE(statusOf([&] { test::await(author.decideReview(QStringLiteral("doc/1"), true, QStringLiteral("ok"))); }),
             404);
    // An empty pull from the last cursor shows that the refused decision wrote no new version.
    QVERIFY(test::await(author.pull(returned.nextCursor)).changes.isEmpty());

    // Sent again, then approved.
    test::await(author.sendForApproval(QStringLiteral("doc/1")));
    QCOMPARE(test::await(author.decideReview(QStringLiteral("doc/1"), true, std::nullopt)), QStringLiteral("approved"));
    // Sending and approving each wrote to the document after this cursor, yet one change comes
    // back: the feed gives a document once, in its latest version.
    const PullResponse approved = test::await(author.pull(returned.nextCursor));
    QCOMPARE(approved.changes.size(), 1);
    QCOMPARE(textOf(approved.changes.first(), "agreement_status"), QStringLiteral("approved"));
}

// stateHere is the agreement state the device writes into its edit, where empty means it leaves
// the null it had. state is what the feed must show afterwards.
void TestDevSyncServer::pushFromBeforeTheSendIsTaken_data()
{
    QTest::addColumn<QString>("stateHere");
    QTest::addColumn<QString>("state");
    QTest::newRow("state left as it was") << QString() << "approved";
    QTest::newRow("state chosen on the device") << "agreed" << "agreed";
}

// A device edited its copy right after pushing it, before it pulled the "pending" that
// the send wrote: its edit goes out on the version before every review write.
void TestDevSyncServer::pushFromBeforeTheSendIsTaken()
{
    QFETCH(QString, stateHere);
    QFETCH(QString, state);
    test::TestSyncServer server;
    const SyncApiClient author = companyAuthor(server);
    PushEvent event = documentEvent(QStringLiteral("doc"));
    // The explicit null is the state the device knows. In the first row it goes out again
    // unchanged and must not wipe the approval.
    event.data["agreement_status"] = nullptr;
    // The base stays at this first revision although the send and the decision below both move the
    // document on.
    event.baseRev = test::await(author.push({event})).results.first().serverRev;
    test::await(author.sendForApproval(QStringLiteral("doc")));
    test::await(author.decideReview(QStringLiteral("doc"), true, std::nullopt));

    event.data["document_number"] = "WO-8";
    if (!stateHere.isEmpty())
        event.data["agreement_status"] = stateHere.toStdString();
    const PushResult taken = test::await(author.push({event})).results.first();
    // A push on an old base normally gives a conflict, as in changeFeedPagesAndConflicts. It is
    // taken here because only review writes lie between the base and the current version.
    QCOMPARE(taken.status, QStringLiteral("ok"));
    const PullResponse feed = test::await(author.pull(event.baseRev.value()));
    QCOMPARE(feed.changes.size(), 1);
    // The feed must hold the version this push made, with the device's number WO-8 and the
    // expected agreement state merged into it.
    QCOMPARE(feed.changes.first().serverRev, taken.serverRev);
    QCOMPARE(textOf(feed.changes.first(), "document_number"), QStringLiteral("WO-8"));
    QCOMPARE(textOf(feed.changes.first(), "agreement_status"), state);
}

// commentHere is what the device writes over the return reason, where empty means that it pushes
// nothing. comment is what must remain after the second send and also after the approval.
void TestDevSyncServer::sendingAgainAnswersTheReturnReason_data()
{
    QTest::addColumn<QString>("commentHere");
    QTest::addColumn<QString>("comment");
    QTest::newRow("reason left as it came") << QString() << QString();
    QTest::newRow("comment rewritten on the device") << "Seal replaced, see photo 3" << "Seal replaced, see photo 3";
}

// A document returned with a reason and sent again no longer carries the reason: the
// approval that follows must not stand beside it. What the device wrote there instead
// is its own and stays.
void TestDevSyncServer::sendingAgainAnswersTheReturnReason()
{
    QFETCH(QString, commentHere);
    QFETCH(QString, comment);
    test::TestSyncServer server;
    const SyncApiClient author = companyAuthor(server);
    PushEvent event = documentEvent(QStringLiteral("doc"));
    // The document starts with a comment of its own, which the return reason replaces. In the
    // first row the second send must leave no comment at all, so this older text must not come
    // back either.
    event.data["agreement_comment"] = "Client disagrees with the price";
    const qint64 pushed = test::await(author.push({event})).results.first().serverRev;
    test::await(author.sendForApproval(QStringLiteral("doc")));
    // The spaces around the reason are there to be trimmed; the check below expects the bare text.
    test::await(author.decideReview(QStringLiteral("doc"), false, QStringLiteral(" Replace the seal ")));
    const PullResponse returned = test::await(author.pull(pushed));
    QCOMPARE(textOf(returned.changes.last(), "agreement_status"), QStringLiteral("rejected"));
    QCOMPARE(textOf(returned.changes.last(), "agreement_comment"), QStringLiteral("Replace the seal"));

    if (!commentHere.isEmpty()) {
        // The edit starts from the pulled row and its revision, so it is no conflict and the
        // comment is the only thing the device changes.
        event.data = returned.changes.last().data;
        event.data["agreement_comment"] = commentHere.toStdString();
        event.baseRev = returned.changes.last().serverRev;
        QCOMPARE(test::await(author.push({event})).results.first().status, QStringLiteral("ok"));
    }
    test::await(author.sendForApproval(QStringLiteral("doc")));
    const PullResponse pending = test::await(author.pull(returned.nextCursor));
    QCOMPARE(textOf(pending.changes.last(), "agreement_status"), QStringLiteral("pending"));
    QCOMPARE(textOf(pending.changes.last(), "agreement_comment"), comment);
    // The comment given with an approval must not end up in the document: the last check expects
    // the same text as before the decision.
    test::await(author.decideReview(QStringLiteral("doc"), true, QStringLiteral("Fine now")));
    const PullResponse approved = test::await(author.pull(pending.nextCursor));
    QCOMPARE(approved.changes.size(), 1);
    QCOMPARE(textOf(approved.changes.first(), "agreement_status"), QStringLiteral("approved"));
    QCOMPARE(textOf(approved.changes.first(), "agreement_comment"), comment);
}

// Pushes three rows, then uses their revisions to check paging, a conflict, a deletion and a
// refused batch in turn. The later steps reuse the first events and the cursor of the full pull.
void TestDevSyncServer::changeFeedPagesAndConflicts()
{
    test::TestSyncServer server;
    const SyncApiClient client = companyAuthor(server);
    QList<PushEvent> events;
    for (int i = 0; i < 3; ++i) {
        PushEvent event;
        event.table = QStringLiteral("clients");
        event.id = QStringLiteral("c%1").arg(i);
        event.operation = QStringLiteral("upsert");
        event.data = SyncJson{{"name", "n"}};
        events.append(event);
    }
    const PushResponse pushed = test::await(client.push(events));
    QCOMPARE(pushed.results.size(), 3);
    const PullResponse all = test::await(client.pull(0));
    QCOMPARE(all.changes.size(), 3);
    QCOMPARE(all.nextCursor, all.changes.last().serverRev);
    QVERIFY(!all.hasMore);
    // The cursor is exclusive: pulling from the revision of the last change does not return that
    // change again.
    QVERIFY(test::await(client.pull(all.nextCursor)).changes.isEmpty());

    // A change based on an old revision gets the server's row back.
    PushEvent stale = events.first();
    // The row already has a revision from the first push, so a base of 0 is out of date.
    stale.baseRev = 0;
    const PushResponse conflict = test::await(client.push({stale}));
    QCOMPARE(conflict.results.first().status, QStringLiteral("conflict"));
    QVERIFY(conflict.results.first().serverRow);
    // The revision in the answer is still that of the first push, so the refused change has
    // written nothing.
    QCOMPARE(conflict.results.first().serverRev, pushed.results.first().serverRev);

    // A deletion is a soft one on the feed.
    PushEvent removal = events.last();
    removal.operation = QStringLiteral("delete");
    // The deletion names the row's current revision, which keeps it from being a conflict like the
    // one above.
    removal.baseRev = pushed.results.last().serverRev;
    test::await(client.push({removal}));
    const PullResponse after = test::await(client.pull(all.nextCursor));
    QCOMPARE(after.changes.size(), 1);
    QVERIFY(after.changes.first().data["deleted_at"].is_string());

    // A batch with a table outside the synchronised ones is refused whole.
    PushEvent foreign = events.first();
    foreign.table = QStringLiteral("app_settings");
    // The first event names a table that was accepted earlier, so the 422 is due to the second
    // one.
    QCOMPARE(statusOf([&] { test::await(client.push({events.at(1), foreign})); }), 422);
}

// The two refused attempts use the same address as the successful one after them, so a refusal
// must not leave the address taken.
void TestDevSyncServer::registrationNeedsTheCode()
{
    test::TestSyncServer server;
    const SyncApiClient anonymous(server.baseUrl());
    const QString code = QString::fromLatin1(test::TestSyncServer::kRegistrationCode);
    QCOMPARE(statusOf([&] { test::await(anonymous.registerOrganization(QStringLiteral("wrong"), QStringLiteral("o@example.ru"),
                                                                       QStringLiteral("Org"), QStringLiteral("password1"))); }),
             403);
    QCOMPARE(statusOf([&] { test::await(anonymous.registerOrganization(code, QStringLiteral("o@example.ru"),
                                                                       QStringLiteral("Org"), QStringLiteral("short"))); }),
             422);
    const RegisteredOrganization org = test::await(
        anonymous.registerOrganization(code, QStringLiteral("o@example.ru"), QStringLiteral("Org"), QStringLiteral("password1")));
    QVERIFY(!org.orgId.isEmpty());
    // The password chosen at registration works at once, without the temporary password of a
    // normal sign-up, and the session is already in the new organization as its administrator.
    const AuthSession session = test::await(anonymous.login(QStringLiteral("o@example.ru"), QStringLiteral("password1")));
    QCOMPARE(session.orgId, std::optional<QString>(org.orgId));
    QVERIFY(session.companies.first().isAdmin);
    // Repeating the very call that succeeded now gives 409.
    QCOMPARE(statusOf([&] { test::await(anonymous.registerOrganization(code, QStringLiteral("o@example.ru"),
                                                                       QStringLiteral("Org"), QStringLiteral("password1"))); }),
             409);
}

// Supplies a main with a core application and no GUI, so the tests need no display. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDevSyncServer)
#include "test_dev_sync_server.moc"
