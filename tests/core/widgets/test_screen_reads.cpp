// How screens read: LatestRead answers only the read started last (older answers, late
// or early, are dropped, also after the owner went away), and LoadStatePages shows
// loading, an error with its one button, or a content page.

#include "core/common/latest_read.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/load_state_pages.h"

#include <QFuture>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include <memory>
#include <stdexcept>

using namespace kelmor;

namespace {

// A read whose answer the test gives: a value, or a failure.
struct HeldRead {
    // Constness stops at the pointer, so answer() and fail() can be const and still write to the
    // promise of a const HeldRead.
    std::shared_ptr<QPromise<int>> promise = std::make_shared<QPromise<int>>();
    // Set once the read's task has its answer, right before whoever awaits it goes on.
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);

    // The promise has to be started before it is finished, so a HeldRead can be answered or failed
    // as soon as it exists.
    HeldRead() { promise->start(); }

    QCoro::Task<int> task() const { return answerOf(promise->future(), ended); }
    void answer(int value) const
    {
        // The value goes in before finish(), because finishing is what wakes the awaiting task,
        // and a result added afterwards would be ignored.
        promise->addResult(value);
        promise->finish();
    }
    void fail() const
    {
        promise->setException(std::make_exception_ptr(std::runtime_error("read failed")));
        promise->finish();
    }

    // Static, with parameters by value: a coroutine copies those into its own frame, so a
    // suspended read does not point back into the HeldRead.
    static QCoro::Task<int> answerOf(QFuture<int> future, std::shared_ptr<bool> ended)
    {
        // After fail() the await throws here, so `ended` stays false and the exception goes on
        // through the task.
        const int value = co_await future;
        *ended = true;
        co_return value;
    }
};

// What an owner of a LatestRead was told.
struct Outcomes {
    // A list rather than the last value, so an older answer that slipped through would show as an
    // extra entry.
    QList<int> shown;
    int failures = 0;
    int dropped = 0;
};

} // namespace

// QtTest runs each private slot as a test, apart from the _data slot, which supplies rows. The
// tests share no state; each builds its own objects.
class TestScreenReads : public QObject {
    Q_OBJECT

private slots:
    void onlyTheNewestReadIsAnswered_data();
    void onlyTheNewestReadIsAnswered();
    void failureGoesToItsHandler();
    void dropForgetsTheReadsUnderWay();
    void nothingReachesAnOwnerThatIsGone();
    void pagesShowLoadingErrorAndContent();
};

void TestScreenReads::onlyTheNewestReadIsAnswered_data()
{
    QTest::addColumn<bool>("olderEndsFirst");
    QTest::newRow("the older read ends first") << true;
    QTest::newRow("the older read ends last") << false;
}

void TestScreenReads::onlyTheNewestReadIsAnswered()
{
    QFETCH(bool, olderEndsFirst);
    QObject owner;
    LatestRead reads;
    Outcomes outcomes;
    reads.setDroppedHandler([&] { ++outcomes.dropped; });
    const HeldRead older;
    const HeldRead newer;
    reads.start<int>(&owner, older.task(), [&](int value) { outcomes.shown.append(value); });
    // This second start on the same LatestRead is what makes the first read stale, although both
    // are still pending.
    reads.start<int>(&owner, newer.task(), [&](int value) { outcomes.shown.append(value); });
    QVERIFY(reads.isRunning());
    if (olderEndsFirst) {
        older.answer(1);
        // An answer reaches its handler through the event loop, which QTRY_COMPARE keeps running
        // while it waits.
        QTRY_COMPARE(outcomes.dropped, 1);
        // Dropping the older read must not end the running state, since the newer one is still
        // pending.
        QVERIFY(reads.isRunning());
        newer.answer(2);
    } else {
        newer.answer(2);
        QTRY_COMPARE(outcomes.shown, QList<int>{2});
        older.answer(1);
        QTRY_COMPARE(outcomes.dropped, 1);
    }
    // In the first row this waits for the 2; in the second it checks again that the late 1 was not
    // appended.
    QTRY_COMPARE(outcomes.shown, QList<int>{2});
    QCOMPARE(outcomes.dropped, 1);
    QVERIFY(!reads.isRunning());
}

void TestScreenReads::failureGoesToItsHandler()
{
    QObject owner;
    LatestRead reads;
    Outcomes outcomes;
    const HeldRead older;
    const HeldRead newer;
    // Both reads get the same handlers, so a failure of the older one that got through would raise
    // the same counter.
    const auto start = [&](const HeldRead &read) {
        reads.start<int>(&owner, read.task(), [&](int value) { outcomes.shown.append(value); },
                         [&](std::exception_ptr error) {
                             QVERIFY(error);
                             ++outcomes.failures;
                         });
    };
    start(older);
    start(newer);
    // An older read's failure is dropped like its value would be.
    older.fail();
    newer.fail();
    QTRY_COMPARE(outcomes.failures, 1);
    QVERIFY(outcomes.shown.isEmpty());
    QVERIFY(!reads.isRunning());
}

void TestScreenReads::dropForgetsTheReadsUnderWay()
{
    QObject owner;
    LatestRead reads;
    Outcomes outcomes;
    reads.setDroppedHandler([&] { ++outcomes.dropped; });
    const HeldRead read;
    reads.start<int>(&owner, read.task(), [&](int value) { outcomes.shown.append(value); });
    // drop() takes effect at once, before the read has ended; the answer that comes later is still
    // reported to the dropped handler.
    reads.drop();
    QVERIFY(!reads.isRunning());
    read.answer(5);
    QTRY_COMPARE(outcomes.dropped, 1);
    QVERIFY(outcomes.shown.isEmpty());
}

void TestScreenReads::nothingReachesAnOwnerThatIsGone()
{
    Outcomes outcomes;
    const HeldRead read;
    {
        auto owner = std::make_unique<QObject>();
        auto reads = std::make_unique<LatestRead>();
        reads->setDroppedHandler([&] { ++outcomes.dropped; });
        reads->start<int>(owner.get(), read.task(), [&](int value) { outcomes.shown.append(value); },
                          [&](std::exception_ptr) { ++outcomes.failures; });
    }
    // The owner and its LatestRead are gone; the read still ends.
    read.answer(3);
    // No handler may report the end here, so the test waits on the read's own flag. Without that
    // wait the zero counts would hold merely because nothing had ended yet.
    QTRY_VERIFY(*read.ended);
    QVERIFY(outcomes.shown.isEmpty());
    QCOMPARE(outcomes.failures, 0);
    QCOMPARE(outcomes.dropped, 0);
}

void TestScreenReads::pagesShowLoadingErrorAndContent()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pages = new LoadStatePages(&window);
    layout->addWidget(pages);
    auto *list = new QLabel(QStringLiteral("rows"), pages);
    auto *empty = new QLabel(QStringLiteral("none"), pages);
    pages->addContent(list);
    pages->addContent(empty);
    window.resize(400, 300);
    window.show();
    // The window must be active, not just visible, for the focus check on the error's button.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QCOMPARE(pages->state(), LoadStatePages::State::Loading);
    QVERIFY(pages->loadingPage()->isVisible());
    // No error view exists until the first showError().
    QVERIFY(!pages->errorView());

    int retries = 0;
    pages->showError({.messageKey = QStringLiteral("unexpected_error"),
                      .actionKey = QStringLiteral("startup_retry"),
                      .onAction = [&] { ++retries; }},
                     true);
    QCOMPARE(pages->state(), LoadStatePages::State::Error);
    EmptyState *error = pages->errorView();
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->messageLabel()->text(), AppLocalizations::text(QStringLiteral("unexpected_error")));
    QVERIFY(error->actionButton());
    QCOMPARE(error->actionButton()->text(), AppLocalizations::text(QStringLiteral("startup_retry")));
    // The `true` passed to showError() goes with the button taking the focus, which may need a
    // turn of the event loop.
    QTRY_VERIFY(error->actionButton()->hasFocus());
    error->actionButton()->click();
    QCOMPARE(retries, 1);

    // A fixed text without an action: no button.
    pages->showError({.message = QStringLiteral("Сервер недоступен")});
    QCOMPARE(pages->errorView()->messageLabel()->text(), QStringLiteral("Сервер недоступен"));
    QVERIFY(!pages->errorView()->actionButton());

    pages->showContent();
    QCOMPARE(pages->state(), LoadStatePages::State::Content);
    // Without an argument the page shown is `list`, the first one added.
    QCOMPARE(pages->currentWidget(), list);
    pages->showContent(empty);
    QCOMPARE(pages->currentWidget(), empty);
    pages->showLoading();
    QCOMPARE(pages->state(), LoadStatePages::State::Loading);
}

QTEST_MAIN(TestScreenReads)
#include "test_screen_reads.moc"
