// The tester screens through the application's router over a real database and data root:
// the scenario, the rating, the feedback form, the error journal, the known issues, the
// tester information, the status and the about screen with its update line answered by the
// test server's feed.

#include "core/common/display_text.h"
#include "core/common/local_time.h"
#include "core/l10n/app_localizations.h"
#include "core/release/app_info_service.h"
#include "core/release/update_checker.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/release/update_status_holder.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/tappable_frame.h"
#include "core/widgets/transient_message_bar.h"
#include "features/pilot/presentation/about_app_screen.h"
#include "features/pilot/presentation/about_update_tile.h"
#include "features/pilot/presentation/app_status_screen.h"
#include "features/pilot/presentation/feedback_screen.h"
#include "features/pilot/presentation/error_log_screen.h"
#include "features/pilot/presentation/known_issues_screen.h"
#include "features/pilot/presentation/test_rating_screen.h"
#include "features/pilot/presentation/test_scenario_screen.h"
#include "features/pilot/presentation/tester_info_screen.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/state_recorder.h"
#include "support/test_sync_server.h"
#include "tester_screen_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace kelmor;
using namespace std::chrono_literals;

namespace {

// Upper limit in milliseconds for the polling waits below. The QTRY macros go on as soon as their
// condition holds, so a generous limit costs time only when a test fails.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// Turns the tile's state into a word for the state recorder, so that a failed comparison of
// recorded states prints words instead of numbers.
QString shownName(AboutUpdateTile::Shown shown)
{
    // There is no default branch, so a compiler can warn when an enumerator is added without a
    // name here. The empty string after the switch covers values outside the enumeration.
    switch (shown) {
    case AboutUpdateTile::Shown::Checking:
        return QStringLiteral("checking");
    case AboutUpdateTile::Shown::Nothing:
        return QStringLiteral("nothing");
    case AboutUpdateTile::Shown::Unchecked:
        return QStringLiteral("unchecked");
    case AboutUpdateTile::Shown::Latest:
        return QStringLiteral("latest");
    case AboutUpdateTile::Shown::Available:
        return QStringLiteral("available");
    }
    return {};
}

// Looks the key up through the application's own localization, so the expectations that use it
// name a key and do not depend on the wording behind it.
QString keyText(const char *key)
{
    return AppLocalizations::text(QString::fromLatin1(key));
}

// Gives a null JSON value when the file cannot be opened; content that is not valid JSON makes the
// parser throw instead. The tests take the path from the recorded share, so they read the very
// file that was handed over.
nlohmann::ordered_json readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::ordered_json::parse(file.readAll().toStdString());
}

// An empty string stands for "no bar is shown", so a missing message fails the caller's comparison
// instead of dereferencing a null pointer.
QString shownMessage(QWidget *screen)
{
    TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
    return bar ? bar->message() : QString();
}

// Journals `count` entries, one a second apart from `first`, the newest last.
void journalEntries(test::TesterScreenFixture &f, int count, const QDateTime &first)
{
    // All rows go in within one transaction, and the await returns after it, so a screen opened
    // next finds the complete set. The index is in both id and message: with 205 entries starting
    // at 08:00:00, "Ошибка 204" is stamped 08:03:24. The tests rely on that to tell which entries
    // are listed.
    test::await(f.db.transaction([count, first](SqlConnection &c) {
        for (int i = 0; i < count; ++i)
            c.execute(QStringLiteral("INSERT INTO error_logs (id, created_at, level, category, user_message) "
                                     "VALUES (?, ?, 'error', 'ui', ?)"),
                      {QStringLiteral("e%1").arg(i), toLocalIso(first.addSecs(i)), QStringLiteral("Ошибка %1").arg(i)});
    }));
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies rows to the slot of the
// same name, which then runs once per row. Every test builds its own fixture, so stored rows do
// not carry over. The clipboard, the application version and the style sheet belong to the process
// and outlive a fixture, so tests that depend on them set or reset them.
class TestTesterScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every test function and data row. The clipboard is shared, so
    // without the reset a text copied earlier could satisfy the copy check of the about screen.
    void init() { QGuiApplication::clipboard()->clear(); }

    void scenarioTicksStoresAndReadsBack();
    void scenarioResetAndExport();
    void scenarioFailedTickIsJournalledAndUndone();
    void ratingOpensWithStoredOrDefaults_data();
    void ratingOpensWithStoredOrDefaults();
    void ratingExportTrimsStoresAndShares();
    void journalEmpty();
    void journalListsNewestFirstAtMost200();
    void journalCardsAndDetails();
    void journalClearAsksFirst_data();
    void journalClearAsksFirst();
    void journalExportShares();
    void knownIssuesShowFourTexts();
    void testerInfoSectionsAndLinks_data();
    void testerInfoSectionsAndLinks();
    void aboutTilesAndCopy();
    void aboutUpdateLine_data();
    void aboutUpdateLine();
    void aboutUpdateLineKeepsThePreviousResultWhileChecking();
    void feedbackChecksRequiredFieldsFirst();
    void feedbackExportsAndShares();
    void feedbackFailedExportIsJournalledAndTold();
    void feedbackClearRestoresTheDefaults();
    void leavingTypedWorkAsksFirst_data();
    void leavingTypedWorkAsksFirst();
    void feedbackPrivacyIconStandsOutOfItsCard_data();
    void feedbackPrivacyIconStandsOutOfItsCard();
    void statusShowsTheReportOnEveryShow();
    void everyTesterRouteHasItsScreen_data();
    void everyTesterRouteHasItsScreen();
};

// Takes one step through ticked and unticked, checking the title and the box as well as the stored
// row, then visits the rating and comes back.
void TestTesterScreens::scenarioTicksStoresAndReadsBack()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<TestScenarioScreen>(QStringLiteral("/settings/test-scenario"));
    QVERIFY(screen);
    // The progress is compared only once the content is shown; before that the boxes need not
    // reflect the stored steps yet.
    QTRY_VERIFY_WITH_TIMEOUT(screen->isContentShown(), kWait);
    QCOMPARE(screen->progressTitle(), QStringLiteral("0 / 20"));
    for (int i = 0; i < 20; ++i)
        QVERIFY(!screen->stepBox(i)->isChecked());

    // Step 3 from the keyboard: Space ticks the focused box.
    QCheckBox *third = screen->stepBox(2);
    // A key press goes to the focused widget in normal use, so the box gets the focus first, as it
    // would by tabbing to it.
    third->setFocus();
    QTest::keyClick(third, Qt::Key_Space);
    // Waiting for the title keeps the two presses apart: the second Space has to start from a tick
    // that has been taken in, or the test would not show an untick.
    QTRY_COMPARE_WITH_TIMEOUT(screen->progressTitle(), QStringLiteral("1 / 20"), kWait);
    QVERIFY(third->isChecked());
    QTest::keyClick(third, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(screen->progressTitle(), QStringLiteral("0 / 20"), kWait);
    // Unticking keeps the row and sets it to 0. Reset behaves differently: it leaves the table
    // empty.
    QCOMPARE(f.scalar(QStringLiteral("SELECT is_completed FROM test_scenario_progress WHERE step_key = ?"),
                      {QStringLiteral("create_equipment")}),
             QVariant(0));

    // The rating opens on top, and back leads here again.
    screen->ratingButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<TestRatingScreen>(), kWait);
    // Nothing was changed in the rating, so Escape leaves at once and no confirmation has to be
    // answered.
    QTest::keyClick(f.router->currentScreen(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/test-scenario"), kWait);
}

// Starts from two stored steps, exports them and then resets, so the exported count and the
// emptied table are checked against known numbers.
void TestTesterScreens::scenarioResetAndExport()
{
    test::TesterScreenFixture f;
    // The ticks are written through the repository before the screen exists, so the screen can
    // show "2 / 20" only by reading them back.
    test::await(f.repositories.testScenario().setCompleted(QStringLiteral("check_backup"), true));
    test::await(f.repositories.testScenario().setCompleted(QStringLiteral("check_import"), true));
    auto *screen = f.open<TestScenarioScreen>(QStringLiteral("/settings/test-scenario"));
    QTRY_COMPARE_WITH_TIMEOUT(screen->progressTitle(), QStringLiteral("2 / 20"), kWait);
    // Box 18 belongs to one of the two stored steps. The title alone would also pass if the right
    // number of ticks landed on the wrong boxes.
    QVERIFY(screen->stepBox(18)->isChecked());

    screen->exportButton()->click();
    // The recorded share carries the path of the exported file, so the file can be read only after
    // the share has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
    const SharedFile shared = f.shares->shared.first();
    QCOMPARE(shared.mimeType, QStringLiteral("application/json"));
    QCOMPARE(shared.text, keyText("test_result_exported"));
    QCOMPARE(shownMessage(screen), keyText("test_result_exported"));
    QCOMPARE(readJsonFile(shared.path)["completed_count"], 2);

    // Reset asks nothing.
    screen->resetButton()->click();
    // The title is awaited first because the reset reaches the database and the screen after the
    // click has returned; the box and the table are compared afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(screen->progressTitle(), QStringLiteral("0 / 20"), kWait);
    QVERIFY(!screen->stepBox(18)->isChecked());
    // No row may remain, not even one holding 0 as an untick leaves behind.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM test_scenario_progress")), QVariant(0));
}

// Checks that a tick which could not be stored does not stay on screen as if it had been.
void TestTesterScreens::scenarioFailedTickIsJournalledAndUndone()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<TestScenarioScreen>(QStringLiteral("/settings/test-scenario"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isContentShown(), kWait);
    // The trigger makes every insert into the table fail while reading still works, so the screen
    // is healthy and just the write behind the click is refused.
    f.exec(QStringLiteral("CREATE TRIGGER refuse_tick BEFORE INSERT ON test_scenario_progress "
                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));

    screen->stepBox(0)->click();
    // The journal entry is the sign that the failure has arrived. Checking the box earlier could
    // catch the tick before it is taken back.
    QTRY_COMPARE_WITH_TIMEOUT(f.journalledIn(QStringLiteral("zone")).size(), 1, kWait);
    // The click itself ticks the box at once; the failed write then has to untick it, which
    // happens later and is therefore awaited.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->stepBox(0)->isChecked(), kWait);
    QCOMPARE(screen->progressTitle(), QStringLiteral("0 / 20"));
    // This failure goes to the journal and is visible in the box falling back, but it raises no
    // message bar.
    QVERIFY(!TransientMessageBar::shownIn(screen));
}

// Three starting points: no row at all, a row whose scales are NULL, and a complete row. The first
// two must both lead to the middle value 3 on the four scales.
void TestTesterScreens::ratingOpensWithStoredOrDefaults_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QList<int>>("scales");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("no row") << QString() << QList<int>{3, 3, 3, 3} << QStringList{"", "", ""};
    // The insert names just four columns, so the scales and the other two texts are NULL. A NULL
    // scale is shown as 3 and a NULL text as an empty field, while the stored text still appears.
    QTest::newRow("null scales") << "INSERT INTO test_ratings (id, what_liked, created_at, updated_at) "
                                    "VALUES ('current', 'Скорость', 'x', 'x')"
                                 << QList<int>{3, 3, 3, 3} << QStringList{"Скорость", "", ""};
    // This insert gives no column names, so its values follow the table's own order: the id, four
    // scales, three texts and two time stamps. Adding or moving a column of the table means
    // changing it here and in leavingTypedWorkAsksFirst.
    QTest::newRow("stored") << "INSERT INTO test_ratings VALUES ('current', 1, 5, 2, 4, 'a', 'b', 'c', 'x', 'x')"
                            << QList<int>{1, 5, 2, 4} << QStringList{"a", "b", "c"};
}

void TestTesterScreens::ratingOpensWithStoredOrDefaults()
{
    QFETCH(QString, insert);
    QFETCH(QList<int>, scales);
    QFETCH(QStringList, texts);
    test::TesterScreenFixture f;
    // The "no row" case passes an empty statement, which must not be executed.
    if (!insert.isEmpty())
        f.exec(insert);
    auto *screen = f.open<TestRatingScreen>(QStringLiteral("/settings/test-rating"));
    // The load is awaited because the untouched form could show defaults that look like a stored
    // result.
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded() && screen->isContentShown(), kWait);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(screen->scaleValue(i), scales.at(i));
        // Counts the checked segments of a scale, since the value alone would not reveal two
        // segments being checked at once or none at all.
        int checked = 0;
        for (int value = 1; value <= 5; ++value)
            checked += screen->segment(i, value)->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(screen->textField(i)->text(), texts.at(i));
}

// Changes two scales and two texts, exports, and compares both the file and the stored row with
// the cleaned values.
void TestTesterScreens::ratingExportTrimsStoresAndShares()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<TestRatingScreen>(QStringLiteral("/settings/test-rating"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);

    // The arrows move the choice along the segments.
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    // The window has to be active, because the focus comparison asks for the focus widget of the
    // active window. The two presses then take the first scale from 3 over 4 to 5; the first must
    // move the focus along with the choice, as the second is sent to segment 4.
    QAbstractButton *three = screen->segment(0, 3);
    three->setFocus();
    QTest::keyClick(three, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), screen->segment(0, 4));
    QTest::keyClick(screen->segment(0, 4), Qt::Key_Right);
    QCOMPARE(screen->scaleValue(0), 5);
    screen->segment(3, 1)->click();
    // One text has blanks and a line break around it, the other is blanks alone. The export must
    // turn them into "Быстрые фото" and an empty string.
    screen->textField(0)->setText(QStringLiteral("  Быстрые фото \n"));
    screen->textField(1)->setText(QStringLiteral("   "));

    screen->exportButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
    QCOMPARE(f.shares->shared.first().text, keyText("rating_exported"));
    QCOMPARE(f.shares->shared.first().mimeType, QStringLiteral("application/json"));
    QCOMPARE(shownMessage(screen), keyText("rating_exported"));
    const nlohmann::ordered_json json = readJsonFile(f.shares->shared.first().path);
    QCOMPARE(json["ui_convenience"], 5);
    // This scale was never touched, so its 3 shows that the file holds the defaults too and not
    // just the changed answers.
    QCOMPARE(json["form_clarity"], 3);
    QCOMPARE(json["performance"], 1);
    QCOMPARE(json["what_liked"], "Быстрые фото");
    QCOMPARE(json["what_blocked"], "");
    // The trimmed text must reach the database as well; trimming just on the way into the file
    // would leave the blanks in the stored row.
    QCOMPARE(f.scalar(QStringLiteral("SELECT what_liked FROM test_ratings WHERE id = 'current'")),
             QVariant(QStringLiteral("Быстрые фото")));
}

// With no entries the list is replaced by a single card. Clearing is disabled as there is nothing
// to delete, while exporting stays possible, so an empty journal can still be handed over.
void TestTesterScreens::journalEmpty()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<ErrorLogScreen>(QStringLiteral("/settings/error-log"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded() && screen->isContentShown(), kWait);
    auto *empty = screen->findChild<AppListCard *>(QStringLiteral("noErrorsCard"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->titleLabel()->text(), keyText("no_errors"));
    QVERIFY(screen->cards().isEmpty());
    QVERIFY(!screen->clearButton()->isEnabled());
    QVERIFY(screen->exportButton()->isEnabled());
}

void TestTesterScreens::journalListsNewestFirstAtMost200()
{
    test::TesterScreenFixture f;
    // Five entries more than the list shows. Newest first, the 200 cards run from entry 204 down
    // to entry 5, and entries 0 to 4 are left out.
    journalEntries(f, 205, QDateTime(QDate(2025, 5, 1), QTime(8, 0)));
    auto *screen = f.open<ErrorLogScreen>(QStringLiteral("/settings/error-log"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);
    QCOMPARE(screen->cards().size(), 200);
    QCOMPARE(screen->cards().first()->titleLabel()->text(), QStringLiteral("Ошибка 204"));
    QCOMPARE(screen->cards().last()->titleLabel()->text(), QStringLiteral("Ошибка 5"));
    QVERIFY(screen->clearButton()->isEnabled());
    // The card for an empty journal must not be present beside real entries.
    QVERIFY(!screen->findChild<AppListCard *>(QStringLiteral("noErrorsCard")));
}

void TestTesterScreens::journalCardsAndDetails()
{
    test::TesterScreenFixture f;
    // The three rows cover the choice of a card's title: the user message if there is one, else
    // the technical message, else the general text for an unexpected error. The "full" row also
    // fills the columns that the details have to leave out.
    f.exec(QStringLiteral(
        "INSERT INTO error_logs (id, created_at, level, category, screen, action, user_message, technical_message, "
        "stack_trace, document_id, extra_json) VALUES "
        "('full', '2025-05-01T10:00:00.250', 'error', 'export', 'FeedbackScreen', 'export_feedback', 'Не вышло', "
        "'disk full', '#0 frame in stack', 'doc-77', '{\"secret\":\"value\"}'), "
        "('bare', '2025-05-01T09:00:00.000', 'fatal', 'zone', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('technical', '2025-05-01T08:00:00.000', 'error', 'ui', 'Screen', NULL, NULL, 'only technical', NULL, NULL, "
        "NULL)"));
    auto *screen = f.open<ErrorLogScreen>(QStringLiteral("/settings/error-log"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);
    QCOMPARE(screen->cards().size(), 3);
    QCOMPARE(screen->cards().at(0)->titleLabel()->text(), QStringLiteral("Не вышло"));
    // The time is shown with a space in place of the T and keeps its milliseconds. The next row
    // has no screen name, and its subtitle ends after the category without a dangling separator.
    QCOMPARE(screen->cards().at(0)->subtitleLabel()->text(),
             QStringLiteral("2025-05-01 10:00:00.250 · export · FeedbackScreen"));
    QCOMPARE(screen->cards().at(1)->titleLabel()->text(), keyText("unexpected_error"));
    QCOMPARE(screen->cards().at(1)->subtitleLabel()->text(), QStringLiteral("2025-05-01 09:00:00.000 · zone"));
    QCOMPARE(screen->cards().at(2)->titleLabel()->text(), QStringLiteral("only technical"));

    // Return on the focused card opens the details; Esc closes them.
    screen->cards().at(0)->setFocus();
    QTest::keyClick(screen->cards().at(0), Qt::Key_Return);
    QDialog *dialog = nullptr;
    // The assignment inside the condition is intended: each poll searches again, and the last
    // search leaves the dialog in the variable for the lines below.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = screen->findChild<QDialog *>(QStringLiteral("errorDetailsDialog"))), kWait);
    const QString details = dialog->findChild<QLabel *>(QStringLiteral("errorDetailsText"))->text();
    // The whole list is compared, so an additional line, a missing one or a changed order fails
    // the test.
    QCOMPARE(details.split(QLatin1Char('\n')),
             (QStringList{"2025-05-01 10:00:00.250", "error", "export", "FeedbackScreen", "export_feedback",
                          "Не вышло", "disk full"}));
    // The stack trace, the document id and the extra JSON are in the stored row, but the dialog
    // must not show them.
    QVERIFY(!details.contains(QStringLiteral("stack")) && !details.contains(QStringLiteral("doc-77")) &&
            !details.contains(QStringLiteral("secret")));
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The search for the dialog has to come back empty, so closing must remove it from the screen
    // and not merely hide it.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("errorDetailsDialog")), kWait);
}

// Both answers are tried, because a dialog that appears but whose answer is ignored would pass
// with one of them alone.
void TestTesterScreens::journalClearAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void TestTesterScreens::journalClearAsksFirst()
{
    QFETCH(bool, confirm);
    test::TesterScreenFixture f;
    journalEntries(f, 3, QDateTime(QDate(2025, 5, 1), QTime(8, 0)));
    auto *screen = f.open<ErrorLogScreen>(QStringLiteral("/settings/error-log"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);

    // The click alone must delete nothing; the deletion depends on the answer given in the next
    // line.
    screen->clearButton()->click();
    test::TesterScreenFixture::answerConfirmation(screen, confirm);
    if (confirm) {
        // The empty card appears after the deletion and the new read, so once it is there the
        // table can be counted.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<AppListCard *>(QStringLiteral("noErrorsCard")), kWait);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM error_logs")), QVariant(0));
        QVERIFY(!screen->clearButton()->isEnabled());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        // After a cancel nothing on the screen would announce a deletion still on its way.
        // Draining the background work first makes the count of 3 meaningful.
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM error_logs")), QVariant(3));
        QCOMPARE(screen->cards().size(), 3);
    }
}

void TestTesterScreens::journalExportShares()
{
    test::TesterScreenFixture f;
    journalEntries(f, 2, QDateTime(QDate(2025, 5, 1), QTime(8, 0)));
    auto *screen = f.open<ErrorLogScreen>(QStringLiteral("/settings/error-log"));
    QTRY_VERIFY_WITH_TIMEOUT(screen->isLoaded(), kWait);
    screen->exportButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
    QCOMPARE(f.shares->shared.first().text, keyText("error_log_exported"));
    QCOMPARE(f.shares->shared.first().mimeType, QStringLiteral("application/json"));
    // The number of entries in the file must match the two that were journalled.
    QCOMPARE(readJsonFile(f.shares->shared.first().path)["entries"].size(), std::size_t(2));
    // The share can be recorded while the screen is still finishing the export, so the return to
    // idle is awaited separately. It also shows that the button is usable again.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy() && screen->exportButton()->isEnabled(), kWait);
}

void TestTesterScreens::knownIssuesShowFourTexts()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<KnownIssuesScreen>(QStringLiteral("/settings/known-issues"));
    QVERIFY(screen);
    // The texts are compared right after opening, without a wait, since this screen is expected to
    // have them from the start. Their order is part of the check.
    QCOMPARE(screen->shownTexts(),
             (QStringList{keyText("known_issue_camera_permission"), keyText("known_issue_large_photos"),
                          keyText("known_issue_excel_columns"), keyText("known_issue_ios_debug")}));
    // Every key has its text in both languages.
    for (const QString &locale : {QStringLiteral("ru"), QStringLiteral("en")})
        QVERIFY(AppLocalizations::text(QStringLiteral("known_issue_ios_debug"), locale) !=
                QStringLiteral("known_issue_ios_debug"));
    // The camera may ask for its permission again; very large photographs make PDF files larger.
    QCOMPARE(AppLocalizations::text(QStringLiteral("known_issue_camera_permission"), QStringLiteral("ru")),
             QString::fromUtf8("На некоторых Android-устройствах камера может запрашивать разрешение повторно."));
    // The wording itself is compared here. A comparison through keyText would pass with whatever
    // text stood behind the key.
    QCOMPARE(AppLocalizations::text(QStringLiteral("known_issue_camera_permission"), QStringLiteral("en")),
             QStringLiteral("On some Android devices the camera may ask for its permission again."));
    QCOMPARE(AppLocalizations::text(QStringLiteral("known_issue_large_photos"), QStringLiteral("ru")),
             QString::fromUtf8("Очень большие фотографии могут увеличивать размер PDF-файлов."));
    QCOMPARE(AppLocalizations::text(QStringLiteral("known_issue_large_photos"), QStringLiteral("en")),
             QStringLiteral("Very large photos may make PDF files larger."));
}

// Each row pairs the object name of a link button with the route it has to open.
void TestTesterScreens::testerInfoSectionsAndLinks_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("route");
    QTest::newRow("scenario") << "openTestScenario" << "/settings/test-scenario";
    QTest::newRow("feedback") << "openFeedback" << "/settings/feedback";
    QTest::newRow("known issues") << "openKnownIssues" << "/settings/known-issues";
}

void TestTesterScreens::testerInfoSectionsAndLinks()
{
    QFETCH(QString, button);
    QFETCH(QString, route);
    test::TesterScreenFixture f;
    auto *screen = f.open<TesterInfoScreen>(QStringLiteral("/settings/tester-info"));
    QVERIFY(screen);
    // The number of items is fixed at 37, so adding or removing an item in the tester information
    // means changing this sum.
    QCOMPARE(screen->findChildren<QLabel *>(QStringLiteral("testerInfoItem")).size(), 10 + 5 + 22);
    // Localization keys contain underscores, so an underscore in a shown item points to a key
    // displayed in place of its text.
    for (QLabel *item : screen->findChildren<QLabel *>(QStringLiteral("testerInfoItem")))
        QVERIFY(!item->text().contains(QLatin1Char('_')));

    auto *link = screen->findChild<QPushButton *>(button);
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), route, kWait);
    // The link has to push the target on top of this screen. Replacing the screen would reach the
    // same location but leave no way back.
    QVERIFY(f.router->canPop());
}

void TestTesterScreens::aboutTilesAndCopy()
{
    test::TesterScreenFixture f;
    // The version is set before the screen opens, because the screen reads its information on
    // opening.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.4.1"));
    auto *screen = f.open<AboutAppScreen>(QStringLiteral("/settings/about"));
    // The information arrives later than the screen does; reading the tiles or the optional before
    // that would find nothing in them.
    QTRY_VERIFY_WITH_TIMEOUT(screen->info().has_value() && screen->isContentShown(), kWait);
    QCOMPARE(screen->tile(QStringLiteral("app_version"))->value(), QStringLiteral("2.4.1"));
    QCOMPARE(screen->tile(QStringLiteral("platform"))->value(), runningPlatform());
    QCOMPARE(screen->tile(QStringLiteral("build_mode"))->value(), QStringLiteral("release"));

    screen->copyButton()->setFocus();
    QTest::keyClick(screen->copyButton(), Qt::Key_Return);
    // The copied text is read from the real clipboard, so the test covers the whole way from the
    // key press to what the user would paste.
    const QString copied = QGuiApplication::clipboard()->text();
    const QStringList lines = copied.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.first(), QStringLiteral("App: ") + screen->info()->appName);
    QCOMPARE(lines.at(1), QStringLiteral("Version: 2.4.1"));
    QCOMPARE(lines.last(), QStringLiteral("Build mode: release"));
    // Splitting a text with a closing line break would give an additional empty element, so this
    // condition and the count of five lines belong together.
    QVERIFY(!copied.endsWith(QLatin1Char('\n')));
    QCOMPARE(shownMessage(screen), keyText("technical_info_copied"));

    screen->findChild<QPushButton *>(QStringLiteral("openStatus"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/status"), kWait);
    // The status screen reads its report: its platform is the about screen's, and the
    // read ends before the fixture's database does.
    AppStatusScreen *status = nullptr;
    // The pointer is assigned and tested before it is used for the report count, so polls made
    // before the status screen is on top are harmless.
    QTRY_VERIFY_WITH_TIMEOUT((status = f.shown<AppStatusScreen>()) && status->reportsShown() == 1, kWait);
    QCOMPARE(status->tile(QStringLiteral("platform"))->value(), runningPlatform());
}

// Each row gives the HTTP status and body of the feed and the line expected from them, for a
// running version of 1.2.9.
void TestTesterScreens::aboutUpdateLine_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("feed");
    // The expected state travels as an int, so the comparison in the test converts the tile's
    // state to int as well.
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    // The body is valid JSON, so it is the status 404 alone that leads to "could not check".
    QTest::newRow("refused") << 404 << QByteArray("{}") << int(AboutUpdateTile::Shown::Unchecked)
                             << "Не удалось проверить обновления" << "Нет связи с сервером — проверим позже.";
    // A feed that answers but offers nothing for Windows counts as being up to date, not as a
    // failed check.
    QTest::newRow("no windows version") << 200 << QByteArray(R"({"platforms":{}})")
                                        << int(AboutUpdateTile::Shown::Latest) << "Установлена последняя версия"
                                        << "";
    // 1.3.0 is newer than the running 1.2.9. As the feed has no notes, the subtitle falls back to
    // the standard advice on installing.
    QTest::newRow("newer, no notes")
        << 200 << QByteArray(R"({"platforms":{"windows":{"version":"1.3.0"}}})") << int(AboutUpdateTile::Shown::Available)
        << "Доступна версия <b>1.3.0</b>"
        << "Откройте страницу загрузок и установите её поверх — документы останутся на месте.";
    // The title contains markup of its own, so the version from the feed is escaped before it is
    // put in: "9<img src=x>" becomes "9&lt;img src=x&gt;" between the bold tags. The notes take
    // the place of the standard advice and are compared exactly as the feed gave them.
    QTest::newRow("newer, markup in the feed")
        << 200 << QByteArray(R"({"platforms":{"windows":{"version":"9<img src=x>"}},"notes":"<b>Исправления</b>"})")
        << int(AboutUpdateTile::Shown::Available) << "Доступна версия <b>9&lt;img src=x&gt;</b>"
        << "<b>Исправления</b>";
}

void TestTesterScreens::aboutUpdateLine()
{
    QFETCH(int, status);
    QFETCH(QByteArray, feed);
    QFETCH(int, shown);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    test::TesterScreenFixture f;
    test::TestSyncServer server;
    server.script("GET", QStringLiteral("/download/latest.json"), devserver::ScriptedReply{status, feed}, -1);
    // Both the server address and the version must be in place before the screen opens, as the
    // check compares the feed found at one with the other.
    f.providers.setServiceBaseUrl(server.baseUrl());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.9"));

    auto *screen = f.open<AboutAppScreen>(QStringLiteral("/settings/about"));
    UpdateStatusHolder &updates = f.providers.core.updateStatusProvider.read();
    // Done also covers the refused feed, which is a finished check with the result "unchecked".
    // The second half matters because an earlier state remains while a new check runs.
    QTRY_VERIFY_WITH_TIMEOUT(updates.state() == UpdateStatusHolder::State::Done && !updates.isChecking(), kWait);
    AboutUpdateTile *tile = screen->updateTile();
    QCOMPARE(int(tile->shown()), shown);
    QCOMPARE(tile->title(), title);
    QCOMPARE(tile->subtitle(), subtitle);
    // Only an available update leads anywhere. Return on the card must then open the download page
    // of the configured server, and not the address of the feed.
    if (tile->shown() == AboutUpdateTile::Shown::Available) {
        tile->card()->setFocus();
        QTest::keyClick(tile->card(), Qt::Key_Return);
        QCOMPARE(f.opener->opened, (QList<QUrl>{QUrl(server.baseUrl() + QStringLiteral("/download"))}));
    }
}

// Follows the line through three checks: one that finds an update, one that finds none, and one
// that fails.
void TestTesterScreens::aboutUpdateLineKeepsThePreviousResultWhileChecking()
{
    test::TesterScreenFixture f;
    test::TestSyncServer server;
    server.script("GET", QStringLiteral("/download/latest.json"),
                  devserver::ScriptedReply{200, R"({"platforms":{"windows":{"version":"1.3.0"}}})"}, 1);
    f.providers.setServiceBaseUrl(server.baseUrl());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.9"));
    auto *screen = f.open<AboutAppScreen>(QStringLiteral("/settings/about"));
    UpdateStatusHolder &updates = f.providers.core.updateStatusProvider.read();
    // The first result has to be on the line before the second check starts, or there would be no
    // previous result to keep.
    QTRY_COMPARE_WITH_TIMEOUT(screen->updateTile()->shown(), AboutUpdateTile::Shown::Available, kWait);

    // While the next check runs the line keeps the last result.
    server.script("GET", QStringLiteral("/download/latest.json"), devserver::ScriptedReply{200, R"({"platforms":{}})"},
                  1);
    // The recorder is attached before the new check is started, so its first change is caught too.
    // It notes both values at each change signal, which makes the short "checking" phase visible
    // where polling could miss it.
    test::StateRecorder<QString> states(&updates, &UpdateStatusHolder::changed, [&updates, screen] {
        return QStringLiteral("%1, %2").arg(updates.isChecking() ? "checking" : "settled",
                                            shownName(screen->updateTile()->shown()));
    });
    // Invalidating the holder starts the next check, which meets the feed without a Windows
    // version.
    updates.invalidate();
    // Exactly two entries are expected, so a moment with an empty line or a bare "checking"
    // between the two results would fail.
    QTRY_COMPARE_WITH_TIMEOUT(states.states(), (QStringList{"checking, available", "settled, latest"}), kWait);
    QCOMPARE(screen->updateTile()->shown(), AboutUpdateTile::Shown::Latest);

    // A check that throws (the running version unreadable) leaves no line.
    QCoreApplication::setApplicationVersion(QString());
    updates.invalidate();
    // An unreadable version ends in Failed, unlike a refused feed, which ends in Done. The earlier
    // result is dropped here and the line is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(updates.state() == UpdateStatusHolder::State::Failed, kWait);
    QCOMPARE(screen->updateTile()->shown(), AboutUpdateTile::Shown::Nothing);
    QVERIFY(!screen->updateTile()->isVisible());
    // The application version outlives this test, so a usable one is put back for whatever runs
    // next.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.9"));
}

// A form with a missing title must be stopped before any work starts: no busy state, no share and
// no folder on the disk.
void TestTesterScreens::feedbackChecksRequiredFieldsFirst()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<FeedbackScreen>(QStringLiteral("/settings/feedback"));
    QVERIFY(screen);
    // Blanks alone count as an empty title.
    screen->textField(0)->setText(QStringLiteral("   "));
    screen->textField(1)->setText(QStringLiteral("Описание"));
    screen->exportButton()->click();
    // There is no wait here: the check of the fields has to be finished by the time the click
    // returns.
    QCOMPARE(shownMessage(screen), keyText("validationFailed"));
    QVERIFY(screen->requiredHint(0)->isVisible());
    QCOMPARE(screen->requiredHint(0)->text(), keyText("requiredField"));
    // Only the field that is really missing carries the mark; the filled description does not.
    QVERIFY(!screen->requiredHint(1)->isVisible());
    QVERIFY(!screen->isBusy());
    QVERIFY(f.shares->shared.isEmpty());
    // The export folder must not exist yet, so the refusal came before anything was written.
    QVERIFY(!QFileInfo::exists(f.root.filePath(QStringLiteral("feedback"))));
}

void TestTesterScreens::feedbackExportsAndShares()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<FeedbackScreen>(QStringLiteral("/settings/feedback"));
    QVERIFY(QTest::qWaitForWindowActive(f.router.get()));
    // The choices move by arrows.
    screen->typeBox()->setFocus();
    // One step down from the preselected "bug" gives "suggestion". The item's data holds the code
    // that goes into the file, while its text is the translated label.
    QTest::keyClick(screen->typeBox(), Qt::Key_Down);
    QCOMPARE(screen->typeBox()->currentData().toString(), QStringLiteral("suggestion"));
    screen->textField(0)->setText(QStringLiteral(" Кнопка "));
    screen->textField(1)->setText(QStringLiteral("Не нажимается"));
    screen->diagnosticsSwitch()->setChecked(false);

    // While it runs, the choices, switches, export and clear wait; the texts and the way to
    // the rating do not.
    test::StateRecorder<QString> states(screen, &FeedbackScreen::busyChanged, [screen] {
        return QStringLiteral("%1, choices %2, texts %3")
            .arg(screen->isBusy() ? "busy" : "idle",
                 test::enabledState({screen->typeBox(), screen->clearButton(), screen->personalDataSwitch(),
                                     screen->exportButton()}),
                 test::enabledState({screen->textField(0), screen->ratingButton()}));
    });
    screen->exportButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
    // The share can come before the screen is idle again, so the second state gets a wait of its
    // own after the share has been seen.
    QTRY_COMPARE_WITH_TIMEOUT(states.states(),
                              (QStringList{"busy, choices off, texts on", "idle, choices on, texts on"}), kWait);
    QCOMPARE(f.shares->shared.first().text, keyText("feedback_prepared"));
    QCOMPARE(f.shares->shared.first().mimeType, QStringLiteral("application/json"));
    const nlohmann::ordered_json json = readJsonFile(f.shares->shared.first().path);
    QCOMPARE(json["feedback_type"], "suggestion");
    // The severity was not touched, so the file must carry its default.
    QCOMPARE(json["severity"], "medium");
    QCOMPARE(json["title"], "Кнопка");
    // A switch that is off leaves its section out of the file altogether. The switch for recent
    // errors was not touched and is on by default, so that section must be present.
    QVERIFY(!json.contains("diagnostics_summary_if_enabled"));
    QVERIFY(json.contains("recent_errors_if_enabled"));
}

// A failed export has to leave three traces: a journal entry, a message to the user and an
// unchanged form.
void TestTesterScreens::feedbackFailedExportIsJournalledAndTold()
{
    test::TesterScreenFixture f;
    // A file where the folder should be: the export cannot write.
    QFile blocker(f.root.filePath(QStringLiteral("feedback")));
    // Opening for writing creates the file and closing leaves it there empty, so no folder of the
    // same name can be made in its place.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto *screen = f.open<FeedbackScreen>(QStringLiteral("/settings/feedback"));
    screen->textField(0)->setText(QStringLiteral("Заголовок"));
    screen->textField(1)->setText(QStringLiteral("Описание"));
    screen->exportButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.journalled(QStringLiteral("export_feedback")).size(), 1, kWait);
    // The journal entry and the end of the busy state are awaited one after the other, since one
    // does not imply the other.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), kWait);
    const ErrorLogEntry entry = f.journalled(QStringLiteral("export_feedback")).first();
    QCOMPARE(entry.category, QStringLiteral("export"));
    QCOMPARE(entry.screen, QStringLiteral("FeedbackScreen"));
    // The journal keeps the same general text that the user is shown, so the two can be matched
    // later.
    QCOMPARE(entry.userMessage, keyText("unexpected_error"));
    QCOMPARE(shownMessage(screen), keyText("unexpected_error"));
    // The typed title must still be there, so the user can try again without typing it anew.
    QCOMPARE(screen->textField(0)->text(), QStringLiteral("Заголовок"));
    QVERIFY(f.shares->shared.isEmpty());
}

void TestTesterScreens::feedbackClearRestoresTheDefaults()
{
    test::TesterScreenFixture f;
    auto *screen = f.open<FeedbackScreen>(QStringLiteral("/settings/feedback"));
    // The choices, the five texts and the three switches are all moved off their defaults first;
    // otherwise the checks below could pass on a form that clearing never touched.
    screen->typeBox()->setCurrentIndex(6);
    screen->severityBox()->setCurrentIndex(3);
    for (int i = 0; i < 5; ++i)
        screen->textField(i)->setText(QStringLiteral("текст"));
    screen->diagnosticsSwitch()->setChecked(false);
    screen->recentErrorsSwitch()->setChecked(false);
    screen->personalDataSwitch()->setChecked(true);
    screen->exportButton()->click(); // filled: no marks
    screen->clearButton()->click();

    const FeedbackDraft draft = screen->draft();
    QCOMPARE(draft.feedbackType, QStringLiteral("bug"));
    QCOMPARE(draft.severity, QStringLiteral("medium"));
    // The joined text is empty only if each of the five fields is empty.
    QCOMPARE(draft.title + draft.description + draft.stepsToReproduce + draft.expectedResult + draft.actualResult,
             QString());
    // Diagnostics and recent errors are on by default, personal data is off, so clearing must
    // never leave personal data switched on.
    QVERIFY(draft.includeDiagnostics && draft.includeRecentErrors && !draft.includePersonalData);
    // The draft holds the code, so the visible choice is compared separately with its translated
    // label.
    QCOMPARE(screen->typeBox()->currentText(), keyText("bug"));
}

void TestTesterScreens::leavingTypedWorkAsksFirst_data()
{
    // What the form holds when the user goes back: "title", "description" and "blanks"
    // (typed into the feedback), "exported" (typed, then exported); "scale", "text",
    // "scale back" (changed and changed back) and "exported" on the rating, whose stored
    // row holds texts already.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("way");
    // With an answer of "cancel" or "close" the screen must stay; with "discard" or no question it
    // must be left.
    QTest::addColumn<QString>("answer"); // "" when no question is due
    const QString feedback = QStringLiteral("/settings/feedback");
    const QString rating = QStringLiteral("/settings/test-rating");
    QTest::newRow("feedback untouched, Esc") << feedback << ""
                                             << "esc"
                                             << "";
    // Blanks alone are not regarded as work worth asking about.
    QTest::newRow("feedback blanks, arrow") << feedback << "blanks"
                                            << "arrow"
                                            << "";
    QTest::newRow("feedback title, arrow, Cancel") << feedback << "title"
                                                   << "arrow"
                                                   << "cancel";
    QTest::newRow("feedback description, Esc, discard") << feedback << "description"
                                                        << "esc"
                                                        << "discard";
    // Closing the dialog without choosing must count as staying, the same as Cancel.
    QTest::newRow("feedback title, Alt+Left, dialog closed") << feedback << "title"
                                                             << "alt-left"
                                                             << "close";
    // An export counts as keeping the work, so no question follows although the fields are still
    // filled.
    QTest::newRow("feedback exported, mouse back") << feedback << "exported"
                                                   << "mouse"
                                                   << "";
    // The form is filled from the stored row here. Those texts are not edits, so leaving needs no
    // question.
    QTest::newRow("rating as stored, Esc") << rating << ""
                                           << "esc"
                                           << "";
    QTest::newRow("rating scale, arrow, Cancel") << rating << "scale"
                                                 << "arrow"
                                                 << "cancel";
    QTest::newRow("rating text, mouse back, discard") << rating << "text"
                                                      << "mouse"
                                                      << "discard";
    // The first scale goes from 1 to 4 and back to 1. What matters is the difference from the
    // stored row, not whether something was touched.
    QTest::newRow("rating scale changed back, Esc") << rating << "scale back"
                                                    << "esc"
                                                    << "";
    QTest::newRow("rating exported, Alt+Left") << rating << "exported"
                                               << "alt-left"
                                               << "";
}

void TestTesterScreens::leavingTypedWorkAsksFirst()
{
    QFETCH(QString, route);
    QFETCH(QString, edit);
    QFETCH(QString, way);
    QFETCH(QString, answer);
    test::TesterScreenFixture f;
    // The row is inserted for the feedback cases as well, where it plays no part. For the rating
    // it is the state that edits are measured against.
    f.exec(QStringLiteral("INSERT INTO test_ratings VALUES ('current', 1, 5, 2, 4, 'a', 'b', 'c', 'x', 'x')"));
    // The screen is opened through the common base class, so the two forms share one test and
    // branch only where they are filled in.
    auto *screen = f.open<TesterScreen>(route);
    QVERIFY(screen);
    // Typed as the user types: into the focused input.
    const auto type = [](LabeledTextField *field, const QString &text) {
        field->input()->setFocus();
        QTest::keyClicks(field->input(), text);
    };
    LabeledTextField *typed = nullptr;
    if (auto *form = qobject_cast<FeedbackScreen *>(screen)) {
        // Only the "description" case types into the second field; the others use the title,
        // including those that type nothing.
        typed = form->textField(edit == QLatin1String("description") ? 1 : 0);
        if (edit == QLatin1String("blanks"))
            type(typed, QStringLiteral("   "));
        else if (!edit.isEmpty())
            type(typed, QStringLiteral("Button"));
        // The feedback needs both title and description before it can be exported, so the second
        // field is filled here; with the title alone the export would be refused.
        if (edit == QLatin1String("exported")) {
            type(form->textField(1), QStringLiteral("Stuck"));
            form->exportButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
            // Leaving is tried only when the export is over, so the screen is judged in its
            // settled state.
            QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), kWait);
        }
    } else {
        auto *rating = qobject_cast<TestRatingScreen *>(screen);
        QVERIFY(rating);
        // The stored row has to be in the form before it is edited, as it decides what counts as a
        // change.
        QTRY_VERIFY_WITH_TIMEOUT(rating->isLoaded(), kWait);
        typed = rating->textField(0);
        // Matches both "scale" and "scale back"; the second then returns to the stored value 1 in
        // the next step.
        if (edit.startsWith(QLatin1String("scale")))
            rating->segment(0, 4)->click();
        if (edit == QLatin1String("scale back"))
            rating->segment(0, 1)->click();
        // The exported case needs an unsaved text first; otherwise leaving without a question
        // would prove nothing about the export.
        if (edit == QLatin1String("text") || edit == QLatin1String("exported"))
            type(typed, QStringLiteral(" more"));
        if (edit == QLatin1String("exported")) {
            rating->exportButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(f.shares->shared.size(), 1, kWait);
        }
    }
    // The text is kept before leaving, to be compared with the field if the screen stays.
    const QString text = typed->text();

    QVERIFY(test::DocumentScreenFixture::leaveAnswering(screen, way, answer));
    // In these cases the screen is gone or going, so the test ends here and the lines below, which
    // use the screen and its field, are not reached.
    if (answer.isEmpty() || answer == QLatin1String("discard")) {
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/dashboard"), kWait);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    // Staying means the very same screen object with its text and its unsaved state, not a fresh
    // copy opened in its place.
    QCOMPARE(f.router->currentScreen(), screen);
    QCOMPARE(typed->text(), text);
    QVERIFY(screen->hasUnsavedEdits());
}

void TestTesterScreens::feedbackPrivacyIconStandsOutOfItsCard_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestTesterScreens::feedbackPrivacyIconStandsOutOfItsCard()
{
    QFETCH(bool, dark);
    const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
    // The theme applies to the whole application, so it is set before the widgets are created and
    // has to be taken back afterwards.
    ThemeApplier::apply(theme);
    // A failed check returns from the function early, and the guard still restores the plain look
    // then. It is declared before the fixture and so runs after it, when the fixture has already
    // been destroyed.
    const auto unstyled = qScopeGuard([] {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QApplication::style()->standardPalette());
    });
    test::TesterScreenFixture f;
    auto *screen = f.open<FeedbackScreen>(QStringLiteral("/settings/feedback"));
    QVERIFY(screen);
    auto *card = screen->findChild<QFrame *>(QStringLiteral("feedbackPrivacyNote"));
    QVERIFY(card);
    auto *icon = card->findChild<ThemedIcon *>();
    QVERIFY(icon);
    // The icon's picture may come later than the card, and grabbing too early would give a card
    // without it.
    QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible() && !icon->pixmap().isNull(), kWait);

    // The card as drawn: its own colour at the top edge, and the icon in the colour the
    // theme writes on it.
    const QImage drawn = card->grab().toImage();
    // Half way along and two pixels below the top edge lies the bare card, away from its corners
    // and its content. Widget coordinates are used directly as image coordinates, which presumes a
    // device pixel ratio of 1.
    const QColor background = drawn.pixelColor(card->width() / 2, 2);
    QCOMPARE(background, theme.scheme.secondaryContainer);
    // The geometry is relative to the icon's parent, so it fits the grabbed image as long as the
    // card is that parent.
    const QRect iconArea = icon->geometry();
    // Looks for the pixel that differs most from the background, by the sum of its three channel
    // differences. Smoothed edges mix the two colours, so the furthest pixel is the best sample of
    // the icon's own colour.
    QColor furthest = background;
    int distance = 0;
    for (int y = iconArea.top(); y <= iconArea.bottom(); ++y) {
        for (int x = iconArea.left(); x <= iconArea.right(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            const int d = qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green()) +
                          qAbs(pixel.blue() - background.blue());
            if (d > distance) {
                distance = d;
                furthest = pixel;
            }
        }
    }
    // The sampled colour may differ by 12 in total: 4 on each channel passes, 5 on each gives 15
    // and fails.
    const QColor expected = theme.scheme.onSecondaryContainer;
    QVERIFY2(qAbs(furthest.red() - expected.red()) + qAbs(furthest.green() - expected.green()) +
                     qAbs(furthest.blue() - expected.blue()) <= 12,
             qPrintable(furthest.name() + QStringLiteral(" on ") + background.name()));
    // Matching the theme is not enough if the theme's two colours lie close together, so a
    // lightness difference of more than 100 on the scale of 0 to 255 is required too.
    QVERIFY2(qAbs(furthest.lightness() - background.lightness()) > 100,
             qPrintable(furthest.name() + QStringLiteral(" on ") + background.name()));
}

void TestTesterScreens::statusShowsTheReportOnEveryShow()
{
    test::TesterScreenFixture f;
    // A newly created document is a draft, so this one raises both the document count and the
    // draft count to 1.
    test::await(f.repositories.documents().create(DocumentType::DefectReport, std::nullopt, {}));
    auto *screen = f.open<AppStatusScreen>(QStringLiteral("/settings/status"));
    QTRY_COMPARE_WITH_TIMEOUT(screen->reportsShown(), 1, kWait);
    QVERIFY(screen->isContentShown());
    // The reference points into the screen's current report, so it is used only before the second
    // read further down.
    const DiagnosticsReport &report = *screen->report();
    QCOMPARE(screen->tile(QStringLiteral("documents_count"))->value(), QStringLiteral("1"));
    QCOMPARE(screen->tile(QStringLiteral("drafts_count"))->value(), QStringLiteral("1"));
    QCOMPARE(screen->tile(QStringLiteral("clients_count"))->value(), QStringLiteral("0"));
    // The size depends on the data root, so the expected text is computed from the report and not
    // written out.
    QCOMPARE(screen->tile(QStringLiteral("local_storage_size"))->value(), formatBytes(report.localStorageSizeBytes));
    // The same platform as the about screen and the feedback file.
    QCOMPARE(screen->tile(QStringLiteral("platform"))->value(), runningPlatform());
    QCOMPARE(screen->tile(QStringLiteral("platform"))->value(),
             QString::fromStdString(report.data["platform"].get<std::string>()));
    QCOMPARE(screen->tile(QStringLiteral("storage_available"))->value(), keyText("available"));

    // Back from a screen on top, it reads the report again.
    test::await(f.repositories.documents().create(DocumentType::InspectionAct, std::nullopt, {}));
    // The second document is created while the screen still shows the old count. Pushing and
    // popping another screen is what makes it read again.
    f.router->push(QStringLiteral("/settings/known-issues"));
    f.router->pop();
    // Exactly 2 is expected, one read for each time the screen was shown.
    QTRY_COMPARE_WITH_TIMEOUT(screen->reportsShown(), 2, kWait);
    QCOMPARE(screen->tile(QStringLiteral("documents_count"))->value(), QStringLiteral("2"));
}

// Each row pairs a route with the object name of its screen, which the screens set to their class
// name.
void TestTesterScreens::everyTesterRouteHasItsScreen_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("screen");
    QTest::newRow("scenario") << "/settings/test-scenario" << "TestScenarioScreen";
    QTest::newRow("rating") << "/settings/test-rating" << "TestRatingScreen";
    QTest::newRow("feedback") << "/settings/feedback" << "FeedbackScreen";
    QTest::newRow("journal") << "/settings/error-log" << "ErrorLogScreen";
    QTest::newRow("tester info") << "/settings/tester-info" << "TesterInfoScreen";
    QTest::newRow("known issues") << "/settings/known-issues" << "KnownIssuesScreen";
    QTest::newRow("status") << "/settings/status" << "AppStatusScreen";
    QTest::newRow("about") << "/settings/about" << "AboutAppScreen";
}

void TestTesterScreens::everyTesterRouteHasItsScreen()
{
    QFETCH(QString, route);
    QFETCH(QString, screen);
    test::TesterScreenFixture f;
    // The tester information lies at the bottom and the route under test on top of it, so there is
    // a screen to go back to. In the row for the tester information the same route is on the stack
    // twice.
    f.router->go(QStringLiteral("/settings/tester-info"));
    f.router->push(route);
    f.router->show();
    QCOMPARE(f.router->currentScreen()->objectName(), screen);
    auto *tester = qobject_cast<TesterScreen *>(f.router->currentScreen());
    QVERIFY(tester && tester->appBar());
    // The fallback is where back leads when no screen lies below, so each tester screen must name
    // the dashboard.
    QCOMPARE(tester->appBar()->fallbackRoute(), QStringLiteral("/dashboard"));
    // Esc leads back to the screen below.
    QTest::keyClick(f.router->currentScreen(), Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/settings/tester-info"), kWait);
}

// This macro creates a QApplication, which the widgets need, and runs the slots. The .moc file is
// included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestTesterScreens)
#include "test_tester_screens.moc"
