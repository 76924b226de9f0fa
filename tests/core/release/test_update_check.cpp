/*
 * Checks the update path from the feed's HTTP answer to what a user would see, against a scripted
 * local server. UpdateChecker asks the feed and turns the answer into an UpdateStatus;
 * UpdateStatusHolder runs such checks for its watchers and keeps the last status;
 * compareVersions() and downloadPageUrl() are tested as plain functions with tables. A feed that
 * can't be used gives a status with checked false, while an unreadable running version throws, and
 * the tests keep these two failures apart. Replies must be scripted before the check that is to
 * receive them starts.
 */
#include "core/network/http_call.h"
#include "core/release/app_info_service.h"
#include "core/release/download_page.h"
#include "core/release/update_checker.h"
#include "core/release/update_status_holder.h"
#include "core/release/version_compare.h"
#include "support/await_task.h"
#include "support/state_recorder.h"
#include "support/test_sync_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;
using devserver::ScriptedReply;
using namespace std::chrono_literals;

namespace {

// Scripting, the request count and the request URL share this one path, so a reply is found only
// where the checker really asks.
const QString kFeed = QStringLiteral("/download/latest.json");
// How long a check of the test server may take on a loaded machine.
constexpr auto kCheckLimit = 20s;

// The checker's callbacks capture this, so a Fixture must stay where it was built. They read the
// members at the time of the check, which lets a test change running after construction. The
// server is declared first and is therefore destroyed after the checker that calls it.
struct Fixture {
    test::TestSyncServer server;
    QString running = QStringLiteral("1.2.9");
    UpdateChecker checker{{[this] { return server.baseUrl(); }, [this] { return running; }, kCheckLimit, 4096}};

    // Scripts one reply unless told otherwise; a test that checks twice scripts the feed again
    // before the second check.
    void answer(int status, const QByteArray &body, int times = 1)
    {
        server.script("GET", kFeed, ScriptedReply{status, body}, times);
    }
};

// Gives readable names for recorded sequences. The switch has no default, so a compiler can warn
// when a state is added; a value outside the enum gives a null string, which matches none of the
// expected names.
QString stateName(UpdateStatusHolder::State state)
{
    switch (state) {
    case UpdateStatusHolder::State::Loading:
        return QStringLiteral("loading");
    case UpdateStatusHolder::State::Done:
        return QStringLiteral("done");
    case UpdateStatusHolder::State::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void feedGivesStatus_data();
    void feedGivesStatus();
    void unansweredFeedFailsWithinTheLimit();
    void unreadableVersionFailsTheCheck();
    void compareVersions_data();
    void compareVersions();
    void holderKeepsTheLastStatusWhileChecking();
    void holderHoldsAFailedCheck();
    void downloadPage_data();
    void downloadPage();
    void answerLimitAbortsLongAnswers_data();
    void answerLimitAbortsLongAnswers();
    void appInfo();
};

// The rows separate a usable feed with nothing to offer from one that is rejected. An absent or
// null version still counts as checked, but a wrong type for version, notes or page fails the
// whole check, and then page is empty instead of the server's own download address.
void TestUpdateCheck::feedGivesStatus_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("checked");
    // A null QString means that no version is expected, which differs from an expected empty text.
    QTest::addColumn<QString>("latest"); // null: absent
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("page"); // "{base}" stands for the server's address
    QTest::addColumn<bool>("updateAvailable");

    const QByteArray v130 = R"({"platforms":{"windows":{"version":"1.3.0"}}})";
    QTest::newRow("newer version") << "1.2.9" << 200 << v130 << true << "1.3.0" << "" << "{base}/download" << true;
    // Running 1.3 against 1.3.0: the missing third part counts as 0, so nothing newer is offered.
    QTest::newRow("same version, fewer parts") << "1.3" << 200 << v130 << true << "1.3.0" << "" << "{base}/download"
                                               << false;
    QTest::newRow("build metadata only") << "1.0.0+7" << 200
                                         << QByteArray(R"({"platforms":{"windows":{"version":"1.0.0+9"}}})") << true
                                         << "1.0.0+9" << "" << "{base}/download" << false;
    QTest::newRow("notes and page") << "1.2.9" << 200
                                    << QByteArray(R"({"platforms":{"windows":{"version":"2.0"}},"notes":"<b>9</b>",)"
                                                  R"("page":"https://example.com/get","other":[1]})")
                                    << true << "2.0" << "<b>9</b>" << "https://example.com/get" << true;
    QTest::newRow("null notes, page and version")
        << "1.2.9" << 200 << QByteArray(R"({"platforms":{"windows":{"version":null}},"notes":null,"page":null})")
        << true << QString() << "" << "{base}/download" << false;
    // Here the container has the wrong type, which reads as no version for Windows; in the
    // "version is a number" row the value itself has the wrong type and the check fails.
    QTest::newRow("windows is a text") << "1.2.9" << 200 << QByteArray(R"({"platforms":{"windows":"1.4"}})") << true
                                       << QString() << "" << "{base}/download" << false;
    QTest::newRow("no platforms") << "1.2.9" << 200 << QByteArray("{}") << true << QString() << "" << "{base}/download"
                                  << false;
    QTest::newRow("version is a number") << "1.2.9" << 200 << QByteArray(R"({"platforms":{"windows":{"version":2}}})")
                                         << false << QString() << "" << "" << false;
    QTest::newRow("notes is a list") << "1.2.9" << 200 << QByteArray(R"({"notes":["a"]})") << false << QString() << ""
                                     << "" << false;
    QTest::newRow("page is an object") << "1.2.9" << 200 << QByteArray(R"({"page":{}})") << false << QString() << ""
                                       << "" << false;
    QTest::newRow("not found") << "1.2.9" << 404 << v130 << false << QString() << "" << "" << false;
    // The body is the one that succeeds in the first row, so only the status decides: another 2xx
    // code is not enough, it has to be 200.
    QTest::newRow("other success status") << "1.2.9" << 203 << v130 << false << QString() << "" << "" << false;
    QTest::newRow("a JSON list") << "1.2.9" << 200 << QByteArray("[1, 2]") << false << QString() << "" << "" << false;
    QTest::newRow("not JSON") << "1.2.9" << 200 << QByteArray("<html></html>") << false << QString() << "" << ""
                              << false;
    // An ordinary literal, because a raw one would keep the escapes as text. The bytes FF and FE
    // can't occur in UTF-8, while the JSON around them is well formed.
    QTest::newRow("ill-formed UTF-8") << "1.2.9" << 200
                                      << QByteArray("{\"notes\":\"\xff\xfe\",\"platforms\":{}}") << false << QString()
                                      << "" << "" << false;
    // The body is valid JSON of 10 + 8000 + 2 = 8012 bytes, above the fixture's limit of 4096, so
    // its length alone makes it fail.
    QTest::newRow("longer than a feed") << "1.2.9" << 200
                                        << QByteArray(R"({"notes":")") + QByteArray(8000, 'x') + QByteArray(R"("})")
                                        << false << QString() << "" << "" << false;
}

// Runs one check per row and compares the whole status, then looks at the request the server
// received.
void TestUpdateCheck::feedGivesStatus()
{
    QFETCH(QString, running);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, checked);
    QFETCH(QString, latest);
    QFETCH(QString, notes);
    QFETCH(QString, page);
    QFETCH(bool, updateAvailable);

    Fixture f;
    f.running = running;
    f.answer(status, body);
    const UpdateStatus result = test::await(f.checker.check());
    QCOMPARE(result.current, running);
    QCOMPARE(result.checked, checked);
    // Compared apart from the value: Qt treats a null and an empty QString as equal, so the next
    // line alone couldn't tell an absent version from an empty one.
    QCOMPARE(result.latest.has_value(), !latest.isNull());
    QCOMPARE(result.latest.value_or(QString()), latest);
    QCOMPARE(result.notes, notes);
    // The server's address is known only while the fixture lives, so the table carries a
    // placeholder. In rows that fail the check the expected page is empty and the replacement
    // changes nothing.
    QCOMPARE(result.page, QString(page).replace(QStringLiteral("{base}"), f.server.baseUrl()));
    QCOMPARE(result.updateAvailable(), updateAvailable);

    const auto requests = f.server.requestsTo(kFeed);
    // Holds for the failing rows too: a bad answer is not asked for again within the same check.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    // The feed is public to the client: the request carries no credentials.
    QVERIFY(!requests.first().hasHeader("Authorization"));
}

// Silence from the server ends as an ordinary status with checked false, not as an exception. The
// test builds its own checker, since the fixture's limit of 20 s would make it slow.
void TestUpdateCheck::unansweredFeedFailsWithinTheLimit()
{
    Fixture f;
    f.server.script("GET", kFeed, ScriptedReply{.hang = true});
    UpdateChecker checker{{[&f] { return f.server.baseUrl(); }, [&f] { return f.running; }, 500ms, 4096}};
    QElapsedTimer timer;
    timer.start();
    const UpdateStatus result = test::await(checker.check());
    QVERIFY(!result.checked);
    QCOMPARE(result.page, QString());
    QVERIFY(!result.latest);
    QVERIFY(!result.updateAvailable());
    // Ended by the checker's own limit (500 ms here), not by the server.
    QVERIFY2(timer.elapsed() >= 450, qPrintable(QString::number(timer.elapsed())));
}

// A blank running version is an error of the application, not of the feed, so the check throws
// instead of returning an unchecked status. No reply is scripted because the version is read
// before the request.
void TestUpdateCheck::unreadableVersionFailsTheCheck()
{
    Fixture f;
    f.running = QStringLiteral("  ");
    QVERIFY_THROWS_EXCEPTION(AppVersionUnavailableError, test::await(f.checker.check()));
    // Nothing was asked of the network.
    QVERIFY(f.server.requestsTo(kFeed).isEmpty());
}

void TestUpdateCheck::compareVersions_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("missing parts count 0") << "1.2" << "1.2.0" << qint64(0);
    QTest::newRow("numbers, not text") << "1.10.0" << "1.9.9" << qint64(1);
    QTest::newRow("older by the difference") << "1.2" << "1.10" << qint64(-8);
    QTest::newRow("build metadata ignored") << "1.0.0+7" << "1.0.0+9" << qint64(0);
    QTest::newRow("suffix ignored") << "1.2.3-beta" << "1.2.3" << qint64(0);
    // Each part counts by its digits: "v2" is 2 and "rc1" is 1, which equals 2.1.
    QTest::newRow("letters before digits") << "v2.rc1" << "2.1" << qint64(0);
    QTest::newRow("part without digits") << "1.x.5" << "1.0.5" << qint64(0);
    // The part doesn't fit in 64 bits and counts as 0 instead of wrapping to some other number.
    QTest::newRow("25-digit part counts 0") << "1.1234567890123456789012345" << "1.0" << qint64(0);
    // The largest difference the result type can hold; its negation, needed for the swapped
    // comparison, fits as well.
    QTest::newRow("largest 64-bit part") << "9223372036854775807" << "0" << qint64(9223372036854775807LL);
    QTest::newRow("blank and spaces") << "  2.0  " << "" << qint64(2);
}

void TestUpdateCheck::compareVersions()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(qint64, expected);
    // The qualifier is required: inside this class the plain name finds the test slot, which takes
    // no arguments.
    QCOMPARE(kelmor::compareVersions(left, right), expected);
    QCOMPARE(kelmor::compareVersions(right, left), -expected);
}

// Follows a holder through two rounds: the first watch() starts a check, and a later invalidate()
// starts another while the old status remains readable.
void TestUpdateCheck::holderKeepsTheLastStatusWhileChecking()
{
    Fixture f;
    f.answer(200, R"({"platforms":{"windows":{"version":"1.3.0"}}})");
    UpdateStatusHolder holder([&f] { return f.checker.check(); });
    QSignalSpy invalidations(&holder, &UpdateStatusHolder::invalidated);

    // Nothing is checked until someone watches.
    holder.invalidate();
    QCOMPARE(invalidations.count(), 1);
    QCOMPARE(holder.state(), UpdateStatusHolder::State::Loading);
    QVERIFY(!holder.isChecking());
    QVERIFY(f.server.requestsTo(kFeed).isEmpty());

    // Joins the three values into one text so they are compared together; a status without a
    // version reads "none", unlike no status at all.
    const auto shown = [&holder] {
        return QStringLiteral("%1, %2, %3")
            .arg(holder.isChecking() ? "checking" : "settled", stateName(holder.state()),
                 holder.status() ? holder.status()->latest.value_or(QStringLiteral("none")) : QStringLiteral("no status"));
    };
    // Created before watch(), so the change to checking is recorded too.
    test::StateRecorder<QString> states(&holder, &UpdateStatusHolder::changed, shown);
    holder.watch();
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"checking, loading, no status", "settled, done, 1.3.0"}),
                              20'000);
    QVERIFY(holder.status()->updateAvailable());
    QVERIFY(holder.hasFeedResult());
    // A second watcher shares the status.
    holder.watch();
    QVERIFY(!holder.isChecking());

    // A watched status is checked again at once; the previous one stays until then.
    f.server.script("GET", kFeed, ScriptedReply{200, R"({"platforms":{"windows":{"version":"1.2.9"}}})"});
    // Drops the first round, so the list below holds the second round only.
    states.clear();
    holder.invalidate();
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"checking, done, 1.3.0", "settled, done, 1.2.9"}), 20'000);
    QCOMPARE(holder.status()->latest.value_or(QString()), QStringLiteral("1.2.9"));
    QVERIFY(!holder.status()->updateAvailable());
    // One request for the first watch and one for the invalidate while watched; the early
    // invalidate and the second watcher added none.
    QCOMPARE(f.server.requestsTo(kFeed).size(), 2);
}

// An empty running version makes the check throw, which the holder turns into Failed without a
// status. A feed that merely can't be read would not throw.
void TestUpdateCheck::holderHoldsAFailedCheck()
{
    Fixture f;
    f.running.clear();
    UpdateStatusHolder holder([&f] { return f.checker.check(); });
    holder.watch();
    QTRY_COMPARE_WITH_TIMEOUT(holder.state(), UpdateStatusHolder::State::Failed, 20'000);
    QVERIFY(!holder.status());
    QVERIFY(!holder.hasFeedResult());

    // A later check that reads the version ends the failure.
    f.running = QStringLiteral("1.0");
    f.answer(200, "{}");
    test::StateRecorder<QString> states(&holder, &UpdateStatusHolder::changed,
                                        [&holder] { return stateName(holder.state()); });
    holder.invalidate();
    // With no earlier status to keep, the state goes back to loading during the new check; in the
    // test above it stayed done.
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"loading", "done"}), 20'000);
    // The answer "{}" names no version but still counts as a result of the feed.
    QVERIFY(holder.hasFeedResult());
}

// An https page is opened on another host as well; plain http is accepted only on the service's
// own origin. The other rows fall back to the service's download page.
void TestUpdateCheck::downloadPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("opened");

    // Must equal the address that downloadPage() passes in, since the expected pages are built
    // from it.
    const QString base = QStringLiteral("http://127.0.0.1:8765");
    QTest::newRow("https elsewhere") << "https://example.com/kelmor" << "https://example.com/kelmor";
    QTest::newRow("the service's own origin") << base + "/download/v2" << base + "/download/v2";
    QTest::newRow("a local file") << "file:///tmp/x" << base + "/download";
    QTest::newRow("http elsewhere") << "http://example.com/kelmor" << base + "/download";
    // Scheme and host match the service; the port alone makes it another origin.
    QTest::newRow("another port") << "http://127.0.0.1:9999/download" << base + "/download";
    QTest::newRow("a script") << "javascript:alert(1)" << base + "/download";
    QTest::newRow("a program path") << "C:\\Windows\\system32\\calc.exe" << base + "/download";
    QTest::newRow("nothing") << "" << base + "/download";
}

void TestUpdateCheck::downloadPage()
{
    QFETCH(QString, page);
    QFETCH(QString, opened);
    QCOMPARE(downloadPageUrl(page, QStringLiteral("http://127.0.0.1:8765")), QUrl(opened));
}

// The limit is inclusive: 4096 bytes pass and 4097 are refused.
void TestUpdateCheck::answerLimitAbortsLongAnswers_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refused");

    QTest::newRow("at the limit") << 4096 << false;
    QTest::newRow("one byte over") << 4097 << true;
    QTest::newRow("far over") << 100'000 << true;
}

// Sends the request directly, without a checker, to see the exception itself; the checker reports
// a too long answer as an unchecked status.
void TestUpdateCheck::answerLimitAbortsLongAnswers()
{
    QFETCH(int, size);
    QFETCH(bool, refused);

    test::TestSyncServer server;
    server.script("GET", kFeed, ScriptedReply{200, QByteArray(size, 'a')});
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(server.baseUrl() + kFeed);
    request.maxAnswerBytes = 4096;
    if (refused) {
        QVERIFY_THROWS_EXCEPTION(HttpAnswerTooLargeError, test::await(sendHttpRequest(request)));
    } else {
        const HttpResponse response = test::await(sendHttpRequest(request));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body.size(), size);
    }
}

void TestUpdateCheck::appInfo()
{
    // Qt reports the program's file name when no name was set, so the application's name
    // is never empty here; the version is what the application set.
    const QString version = QCoreApplication::applicationVersion();
    // The version belongs to the whole process, so the old value is kept and put back.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    const AppInfoService service;
    const AppInfo info = test::await(service.load());
    // Restored before the comparisons, because a failed QCOMPARE leaves the function at once.
    QCoreApplication::setApplicationVersion(version);

    // The expected name is that of the test program, so renaming the program changes this line and
    // the text below.
    QCOMPARE(info.appName, QStringLiteral("test_update_check"));
    QCOMPARE(info.appVersion, QStringLiteral("1.4.2"));
    QVERIFY(!info.buildNumber.isEmpty());
    // The system it runs on, never a fixed one.
#if defined(Q_OS_WIN)
    QCOMPARE(info.platform, QStringLiteral("windows"));
#elif defined(Q_OS_LINUX)
    QCOMPARE(info.platform, QStringLiteral("linux"));
#endif
    // Also covers systems that neither branch above names.
    QCOMPARE(info.platform, runningPlatform());
    QCOMPARE(info.technicalInfo(),
             QStringLiteral("App: test_update_check\nVersion: 1.4.2\nBuild: %1\nPlatform: %2\nBuild mode: release")
                 .arg(info.buildNumber, info.platform));
}

// Runs with a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
