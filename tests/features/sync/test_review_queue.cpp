/*
 * Drives the review queue screen through its widgets against a test server and compares what the
 * screen shows with what the server received. The fixture puts documents up for approval and signs
 * the reviewer in before the screen opens, then forgets the requests made so far, so a test counts
 * from the screen's own first load. Replies are either the server's real ones or scripted in
 * advance for one path, which must be done before the request they answer. Loading and sending run
 * asynchronously, so the tests wait on the body, the message or loadFinished before they check
 * anything that depends on an answer.
 */
#include "account_screen_fixture.h"

#include "core/l10n/app_localizations.h"
#include "core/widgets/empty_state.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/presentation/review_queue_screen.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/state_recorder.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace kelmor;
using devserver::RequestGate;
using devserver::ScriptedReply;
using Body = ReviewQueueScreen::Body;

namespace {

const QString kQueuePath = QStringLiteral("/auth/documents/pending-review");
const QString kManager = QStringLiteral("manager@example.ru");
const QString kPassword = QStringLiteral("manager-pw-1");
// An id that would leave its path segment if it were sent as it stands.
const QString kAwkwardId = QStringLiteral("doc/1?x=2");
// The same id percent-encoded: "/" becomes %2F, "?" %3F and "=" %3D. Sent raw, the slash would
// split the id into two segments and the question mark would start a query. Requests are looked up
// and scripted under this encoded form.
const QString kAwkwardDecisionPath = QStringLiteral("/auth/documents/doc%2F1%3Fx%3D2/review");

QString queueText(const char *key) { return AppLocalizations::text(QString::fromLatin1(key)); }

ScriptedReply reply(int status, QByteArray body)
{
    ScriptedReply answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// The review queue of a company administrator signed in on this device. With
// `pendingIds`, those documents were pushed and sent for approval first.
struct ReviewFixture : test::AccountScreenFixture {
    // Each document is pushed before it is sent for approval, and all of it is done before the
    // sign-in. The requests are cleared last, so that requestCount(kQueuePath) is 1 after the
    // screen's first load.
    explicit ReviewFixture(const QStringList &pendingIds = {})
    {
        const QString token = server.createCompanyAccount(kManager, kPassword, QStringLiteral("Ромашка"));
        const SyncApiClient author(server.baseUrl(), token);
        for (const QString &id : pendingIds) {
            PushEvent event;
            event.table = QStringLiteral("documents");
            event.id = id;
            event.operation = QStringLiteral("upsert");
            event.data = SyncJson{{"id", id.toStdString()}, {"document_type", "defect_report"}, {"document_number", "DR-5"}};
            test::await(author.push({event}));
            test::await(author.sendForApproval(id));
        }
        test::await(controller().signIn(server.baseUrl(), kManager, kPassword));
        server.clearRequests();
    }

    // Returns null both when the screen did not open and when it is still loading after kWaitMs,
    // so callers check the pointer before using it. A test that holds back the first answer cannot
    // use this, as it would wait here until the timeout.
    ReviewQueueScreen *openQueue()
    {
        auto *screen = open<ReviewQueueScreen>(QStringLiteral("/review"));
        if (screen && !QTest::qWaitFor([screen] { return screen->body() != Body::Loading; }, kWaitMs))
            return nullptr;
        return screen;
    }

    // Null while no comment dialog is open. Tests call this straight after the click, which works
    // only because opening the dialog does not block until it is closed.
    QDialog *commentDialog(ReviewQueueScreen *screen) const
    {
        return screen->findChild<QDialog *>(QStringLiteral("reviewCommentDialog"));
    }
};

// Sees only decisions on kAwkwardId. Gives a JSON null when none was sent, so callers check
// is_object() before they read a key; a body that is not JSON throws.
nlohmann::json lastDecision(const test::TestSyncServer &server)
{
    const auto requests = server.requestsTo(kAwkwardDecisionPath);
    return requests.isEmpty() ? nlohmann::json() : nlohmann::json::parse(requests.last().body.toStdString());
}

} // namespace

class TestReviewQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadOutcome_data();
    void loadOutcome();
    void notSignedInOffersRetry();
    void cardsInServerOrder();
    void decisionReachesTheServer_data();
    void decisionReachesTheServer();
    void returnNeedsAReason();
    void cancelledDialogSendsNothing();
    void failedDecisionKeepsTheList();
    void newerLoadWins();
    void f5Reloads();
};

void TestReviewQueue::loadOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("retry");
    // A refusal is final for this account, so no retry is offered, unlike the failures below.
    QTest::newRow("refused") << 403 << QByteArray(R"({"detail":"no"})") << int(Body::NoPermission)
                             << queueText("reviewNoPermission") << false;
    // The body is not JSON and must appear word for word after the status.
    QTest::newRow("server error") << 500 << QByteArray("boom") << int(Body::Failed)
                                  << QStringLiteral("SyncApiException(500): boom") << true;
    // A missing list and a null one both count as an empty queue, not as a failure.
    QTest::newRow("no documents key") << 200 << QByteArray("{}") << int(Body::Empty) << queueText("reviewQueueEmpty") << false;
    QTest::newRow("null documents") << 200 << QByteArray(R"({"documents":null})") << int(Body::Empty)
                                    << queueText("reviewQueueEmpty") << false;
    // One entry without an id fails the whole load, though "a" is complete. The empty message
    // means the text is not compared.
    QTest::newRow("entry without id") << 200
                                      << QByteArray(R"({"documents":[{"id":"a","number":"1"},{"number":"2"}]})")
                                      << int(Body::Failed) << QString() << true;
}

void TestReviewQueue::loadOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, body);
    QFETCH(QString, message);
    QFETCH(bool, retry);
    ReviewFixture f;
    // The script answers the first load only, which is why the retry below reaches the real queue.
    f.server.script("GET", kQueuePath, reply(status, answer));
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    QCOMPARE(int(screen->body()), body);
    QVERIFY(screen->emptyState());
    if (!message.isEmpty())
        QCOMPARE(screen->emptyState()->messageLabel()->text(), message);
    QCOMPARE(screen->emptyState()->actionButton() != nullptr, retry);
    // isVisibleTo asks whether the button would show once the screen does, so the check does not
    // depend on the window being shown.
    QVERIFY(!screen->refreshButton()->isVisibleTo(screen));
    if (retry) {
        // Retry asks again; the real server answers with its (empty) queue.
        QCOMPARE(screen->emptyState()->actionButton()->text(), queueText("retry"));
        screen->emptyState()->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Empty, f.kWaitMs);
        QCOMPARE(f.requestCount(kQueuePath), 2);
    }
}

void TestReviewQueue::notSignedInOffersRetry()
{
    // The plain fixture makes no account and does not sign in, so there is neither a server
    // address nor a token to load with.
    test::AccountScreenFixture f;
    auto *screen = f.open<ReviewQueueScreen>(QStringLiteral("/review"));
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Failed, f.kWaitMs);
    QCOMPARE(screen->emptyState()->messageLabel()->text(),
             QStringLiteral("Sync is not configured (missing server URL or token)"));
    QVERIFY(screen->emptyState()->actionButton());
    // The load fails before anything goes out on the network.
    QCOMPARE(f.server.requests().size(), 0);
}

void TestReviewQueue::cardsInServerOrder()
{
    ReviewFixture f;
    // The ids come as b, a, c, so sorting by id would show. Each entry also lacks something more:
    // the second has an unknown type and no date, the third neither number nor date.
    f.server.script("GET", kQueuePath,
                    reply(200, R"({"documents":[
                        {"id":"b","document_type":"work_order","number":"WO-2","updated_at":"2026-03-04T10:11:12.000"},
                        {"id":"a","document_type":"no_such_type","number":"X-1"},
                        {"id":"c","document_type":"inspection_act"}]})"));
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::List);
    QCOMPARE(screen->documents().size(), 3);
    QCOMPARE(screen->cardTitle(0), QStringLiteral("WO-2"));
    // Only the day of "2026-03-04T10:11:12.000" is shown. Cards without updated_at have no
    // separator either.
    QCOMPARE(screen->cardLine(0), queueText("newWorkOrder") + QStringLiteral(" · 2026-03-04"));
    QCOMPARE(screen->cardTitle(1), QStringLiteral("X-1"));
    // An unknown type falls back to the defect report's label instead of failing the load.
    QCOMPARE(screen->cardLine(1), queueText("newDefectReport"));
    QCOMPARE(screen->cardTitle(2), QString());
    QCOMPARE(screen->cardLine(2), queueText("newInspectionAct"));
    QVERIFY(screen->refreshButton()->isVisibleTo(screen));
}

// The comment is trimmed before it is sent: " ok " goes out as "ok", and three blanks leave
// nothing, so null is sent as if the field had not been touched.
void TestReviewQueue::decisionReachesTheServer_data()
{
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sentComment"); // null: JSON null
    QTest::addColumn<QString>("message");
    QTest::newRow("approve without comment") << true << QString() << QString() << queueText("reviewApproved");
    QTest::newRow("approve with blanks") << true << QStringLiteral("   ") << QString() << queueText("reviewApproved");
    QTest::newRow("approve with comment") << true << QStringLiteral(" ok ") << QStringLiteral("ok")
                                          << queueText("reviewApproved");
    QTest::newRow("return with reason") << false << QStringLiteral("  no photos ") << QStringLiteral("no photos")
                                        << queueText("reviewReturned");
}

void TestReviewQueue::decisionReachesTheServer()
{
    QFETCH(bool, approve);
    QFETCH(QString, typed);
    QFETCH(QString, sentComment);
    QFETCH(QString, message);
    ReviewFixture f({kAwkwardId});
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::List);
    QCOMPARE(screen->documents().first().id, kAwkwardId);

    QPushButton *button = approve ? screen->approveButton(0) : screen->returnButton(0);
    button->setFocus();
    // The decision is made by keyboard alone: Return on the focused button opens the dialog, which
    // must move the focus to its field by itself.
    QTest::keyClick(button, Qt::Key_Return);
    QDialog *dialog = f.commentDialog(screen);
    QVERIFY(dialog);
    auto *field = dialog->findChild<QPlainTextEdit *>();
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), test::AccountScreenFixture::kWaitMs);
    QTest::keyClicks(field, typed);
    // Plain Return confirms the dialog instead of adding a line to the comment.
    QTest::keyClick(field, Qt::Key_Return);

    QTRY_COMPARE_WITH_TIMEOUT(f.message(), message, f.kWaitMs);
    const nlohmann::json sent = lastDecision(f.server);
    // Must come before the keys are read: a const JSON value may not be indexed by a key it lacks.
    QVERIFY(sent.is_object());
    QCOMPARE(sent["approve"].get<bool>(), approve);
    if (sentComment.isNull())
        QVERIFY(sent["comment"].is_null());
    else
        QCOMPARE(QString::fromStdString(sent["comment"].get<std::string>()), sentComment);
    // The server took the whole id: the reloaded queue is empty.
    QTRY_COMPARE_WITH_TIMEOUT(screen->body(), Body::Empty, f.kWaitMs);
    QVERIFY(!screen->isBusy());
}

// A return needs at least one character that is not white space. Blanks and a line break, "  \n ",
// keep the confirm button off; "x" turns it on and deleting it turns it off again.
void TestReviewQueue::returnNeedsAReason()
{
    ReviewFixture f({QStringLiteral("d1")});
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    screen->returnButton(0)->click();
    QDialog *dialog = f.commentDialog(screen);
    QVERIFY(dialog);
    auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
    auto *field = dialog->findChild<QPlainTextEdit *>();
    QVERIFY(!confirm->isEnabled());
    QTest::keyClicks(field, QStringLiteral("  "));
    // With Shift, Return adds a line instead of confirming.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral(" "));
    QCOMPARE(field->toPlainText(), QStringLiteral("  \n "));
    QVERIFY(!confirm->isEnabled());
    // Return must not get round the disabled button: the dialog stays open.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QTest::keyClicks(field, QStringLiteral("x"));
    QVERIFY(confirm->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(!confirm->isEnabled());
}

void TestReviewQueue::cancelledDialogSendsNothing()
{
    ReviewFixture f({QStringLiteral("d1")});
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    screen->approveButton(0)->click();
    // QPointer turns null when the dialog is destroyed, so the wait below is for its deletion, not
    // just for its closing.
    QPointer<QDialog> dialog = f.commentDialog(screen);
    QVERIFY(dialog);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, test::AccountScreenFixture::kWaitMs);
    // Background work has to end before the requests are counted, or a decision still on its way
    // would be missed.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(!screen->isBusy());
    QVERIFY(screen->approveButton(0)->isEnabled());
    QCOMPARE(f.server.requestsTo(QStringLiteral("/auth/documents/d1/review")).size(), 0);
}

void TestReviewQueue::failedDecisionKeepsTheList()
{
    ReviewFixture f({kAwkwardId});
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    f.server.script("POST", kAwkwardDecisionPath, reply(500, "broken"));
    // Busy from the confirmation on: every card's buttons wait.
    test::StateRecorder<QString> states(screen, &ReviewQueueScreen::busyChanged, [screen] {
        return QStringLiteral("%1, buttons %2")
            .arg(screen->isBusy() ? "busy" : "idle",
                 test::enabledState({screen->approveButton(0), screen->returnButton(0)}));
    });
    screen->approveButton(0)->click();
    f.commentDialog(screen)->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.message(), QStringLiteral("SyncApiException(500): broken"), f.kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"busy, buttons off", "idle, buttons on"}), f.kWaitMs);
    QVERIFY(!screen->isBusy());
    QVERIFY(screen->approveButton(0)->isEnabled());
    QCOMPARE(screen->body(), Body::List);
    // Still only the first load: a failed decision does not reload the queue, whereas a successful
    // one does.
    QCOMPARE(f.requestCount(kQueuePath), 1);
}

void TestReviewQueue::newerLoadWins()
{
    ReviewFixture f({QStringLiteral("d1")});
    // The first answer says the queue is empty and is held until the reload's answer, the
    // real one, has come: that one must stay.
    ScriptedReply late = reply(200, R"({"documents":[]})");
    late.answerGate = std::make_shared<RequestGate>();
    f.server.script("GET", kQueuePath, late);
    // Opened without openQueue, which would wait for the answer held back here.
    auto *screen = f.open<ReviewQueueScreen>(QStringLiteral("/review"));
    QVERIFY(screen);
    QSignalSpy finished(screen, &ReviewQueueScreen::loadFinished);
    // The first request must have arrived before the reload, so that it is the one to take the
    // held answer.
    QTRY_COMPARE_WITH_TIMEOUT(f.requestCount(kQueuePath), 1, f.kWaitMs);
    screen->reload();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, f.kWaitMs);
    late.answerGate->open();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, f.kWaitMs);
    QCOMPARE(screen->body(), Body::List);
    // Of the two loads exactly one reports true, so the sum is 1; the superseded one still
    // finishes, with false.
    QCOMPARE(finished.first().first().toBool() + finished.last().first().toBool(), 1);
}

void TestReviewQueue::f5Reloads()
{
    ReviewFixture f({QStringLiteral("d1")});
    ReviewQueueScreen *screen = f.openQueue();
    QVERIFY(screen);
    QCOMPARE(screen->body(), Body::List);
    // The key press needs an active window with focus inside it.
    f.router->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    screen->approveButton(0)->setFocus();
    QSignalSpy finished(screen, &ReviewQueueScreen::loadFinished);
    // The key goes to a card's button, not to the screen, so F5 has to work wherever the focus is
    // within the list.
    QTest::keyClick(screen->approveButton(0), Qt::Key_F5);
    // Until the reload's answer is read: a request still on its way when the test ends
    // would leave its reader behind.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, f.kWaitMs);
    QCOMPARE(f.requestCount(kQueuePath), 2);
    QCOMPARE(screen->body(), Body::List);
}

QTEST_MAIN(TestReviewQueue)
#include "test_review_queue.moc"
