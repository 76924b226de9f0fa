// The tester's scenario progress, rating and feedback: stored in the real database, exported as
// JSON files under the data root and read back.

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/diagnostics/error_log_service.h"
#include "core/release/app_info_service.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "features/pilot/application/feedback_export_service.h"
#include "features/pilot/application/test_rating_service.h"
#include "features/pilot/application/test_scenario_service.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace kelmor;

namespace {

// ordered_json keeps the keys in the order of the file, which lets the tests check the order in
// which an export was written. A file that cannot be opened gives a null value, for which keysOf()
// returns an empty list; malformed JSON throws from parse().
nlohmann::ordered_json readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::ordered_json::parse(file.readAll().toStdString());
}

// Returns the keys in document order. With plain nlohmann::json they would come back sorted by
// name, and the order comparisons in the tests would mean nothing.
QStringList keysOf(const nlohmann::ordered_json &json)
{
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

} // namespace

// Each test function, and each data row, gets its own data root, database and services from
// init(), so stored rows and exported files do not carry over. The tests act through the services
// and then check the result from outside, by SQL through count() or by reading the exported file.
class TestTesterExports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void freshScenarioExportsTwentyOpenSteps();
    void untickedStepKeepsItsRow();
    void completedCountTakesEveryStoredFlag();
    void resetEmptiesTheProgress();
    void ratingRoundTrip_data();
    void ratingRoundTrip();
    void ratingExportKeepsOneRowStampedAtTheLastSave();
    void failedRatingSaveWritesNoFile();
    void feedbackKeys_data();
    void feedbackKeys();
    void feedbackKeepsPersonalDataOnlyWhenAllowed_data();
    void feedbackKeepsPersonalDataOnlyWhenAllowed();

private:
    // The lambda captures the SQL by value, so it owns the text for as long as the database task
    // needs it.
    qint64 count(const QString &sql)
    {
        return test::await(m_db->run([sql](SqlConnection &c) { return c.scalar(sql); })).toLongLong();
    }
    // Goes around the services to create states they would not produce themselves here: a row of a
    // retired step, a rating with NULL columns, a trigger that refuses inserts.
    void exec(const QString &sql)
    {
        test::await(m_db->run([sql](SqlConnection &c) { c.execute(sql); }));
    }

    // Built on the first call and kept until cleanup(), so tests without feedback never create it.
    // It dereferences the diagnostics and error log services, so init() must have run. The device
    // name comes from a fixed function instead of the machine, which gives the personal data test
    // a known string to search for.
    FeedbackExportService &feedbackService()
    {
        if (!m_feedback)
            m_feedback = std::make_unique<FeedbackExportService>(m_appInfo, *m_diagnostics, *m_errorLog,
                                                                 [] { return QStringLiteral("service-laptop-7"); });
        return *m_feedback;
    }

    // The members are declared in the order they depend on each other. Destruction runs in
    // reverse, so even without cleanup() the services would go before the database and the
    // database before its folder.
    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<AppDatabase> m_db;
    AppInfoService m_appInfo;
    std::unique_ptr<DiagnosticsService> m_diagnostics;
    std::unique_ptr<ErrorLogService> m_errorLog;
    std::unique_ptr<FeedbackExportService> m_feedback;
};

// The root comes first because the database is opened with default options, and the services need
// the database. The clock starts at 09:41:30, and the expected file names end in 09-41, so the
// time read for a name has to stay within the remaining half minute.
void TestTesterExports::init()
{
    m_root = std::make_unique<test::TempDataRoot>();
    m_db = std::make_unique<AppDatabase>();
    m_diagnostics = std::make_unique<DiagnosticsService>(*m_db);
    m_errorLog = std::make_unique<ErrorLogService>(*m_db);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    test::startSteppingClock(QDateTime(QDate(2025, 3, 10), QTime(9, 41, 30)));
}

// Releases in the reverse order of init(): the feedback service before the two services it was
// given, those before the database, and the database before the folder that holds its file.
void TestTesterExports::cleanup()
{
    clearClockOverride();
    m_feedback.reset();
    m_errorLog.reset();
    m_diagnostics.reset();
    m_db.reset();
    m_root.reset();
}

// With no progress stored, the export still lists 20 steps, so the list comes from the scenario
// definition and not from the table. Steps 0, 2 and 19 are checked by key to pin the order at both
// ends.
void TestTesterExports::freshScenarioExportsTwentyOpenSteps()
{
    TestScenarioService service(*m_db);
    QVERIFY(test::await(service.progress()).isEmpty());

    const QString path = test::await(service.exportResult());
    QCOMPARE(path, QDir(m_root->filePath(QStringLiteral("feedback"))).filePath(
                       QStringLiteral("Kelmor_test_result_2025-03-10_09-41.json")));
    const nlohmann::ordered_json json = readJsonFile(path);
    QCOMPARE(keysOf(json), (QStringList{"app", "created_at", "completed_count", "total_count", "steps"}));
    QCOMPARE(json["app"], "Kelmor");
    QCOMPARE(json["completed_count"], 0);
    QCOMPARE(json["total_count"], 20);
    QCOMPARE(json["steps"].size(), std::size_t(20));
    QCOMPARE(json["steps"][0]["key"], "create_organization_client");
    QCOMPARE(json["steps"][2]["key"], "create_equipment");
    QCOMPARE(json["steps"][19]["key"], "export_diagnostics");
    for (const auto &step : json["steps"]) {
        QCOMPARE(keysOf(step), (QStringList{"key", "is_completed"}));
        QCOMPARE(step["is_completed"], false);
    }
}

// Unticking stores is_completed = 0 and does not delete the row. The progress therefore keeps one
// entry with the value false, while completedStepCount() goes from 1 back to 0. Only reset()
// removes rows.
void TestTesterExports::untickedStepKeepsItsRow()
{
    TestScenarioService service(*m_db);
    test::await(service.setCompleted(QStringLiteral("create_equipment"), true));
    QCOMPARE(completedStepCount(test::await(service.progress())), 1);
    test::await(service.setCompleted(QStringLiteral("create_equipment"), false));

    const TestScenarioProgress progress = test::await(service.progress());
    QCOMPARE(progress, (TestScenarioProgress{{QStringLiteral("create_equipment"), false}}));
    QCOMPARE(completedStepCount(progress), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM test_scenario_progress WHERE step_key = 'create_equipment' "
                                  "AND is_completed = 0")),
             1);
}

// The two numbers in the export have different sources: completed_count counts stored flags, and
// steps follows the current scenario. Here check_history and retired_step make 2, although only
// one of the 20 listed steps is ticked, so the count can differ from the ticks in the list.
void TestTesterExports::completedCountTakesEveryStoredFlag()
{
    TestScenarioService service(*m_db);
    test::await(service.setCompleted(QStringLiteral("check_history"), true));
    // A row of a step no longer in the scenario still counts, while the steps list only
    // today's 20.
    exec(QStringLiteral("INSERT INTO test_scenario_progress VALUES ('retired_step', 1, '2025-01-01T00:00:00.000')"));

    const nlohmann::ordered_json json = readJsonFile(test::await(service.exportResult()));
    QCOMPARE(json["completed_count"], 2);
    QCOMPARE(json["steps"].size(), std::size_t(20));
    QCOMPARE(json["steps"][16]["key"], "check_history");
    QCOMPARE(json["steps"][16]["is_completed"], true);
}

// Counts the rows by SQL as well as reading progress(), since a reset that merely cleared the
// flags would leave five rows with 0 behind.
void TestTesterExports::resetEmptiesTheProgress()
{
    TestScenarioService service(*m_db);
    for (const TestScenarioStep &step : testScenarioSteps().mid(0, 5))
        test::await(service.setCompleted(step.key, true));
    test::await(service.reset());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM test_scenario_progress")), 0);
    QVERIFY(test::await(service.progress()).isEmpty());
}

void TestTesterExports::ratingRoundTrip_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected");
    // A row as another version may have left it, and what the export then writes.
    QTest::newRow("null scales and texts")
        << "INSERT INTO test_ratings (id, created_at, updated_at) VALUES ('current', 'x', 'x')"
        << R"({"ui_convenience":null,"form_clarity":null,"pdf_quality":null,"performance":null,)"
           R"("what_liked":"","what_blocked":"","top_priority":""})";
    // The scales follow the column order of the table: 5, 1, 4, 2 become ui_convenience,
    // form_clarity, pdf_quality and performance. Four different values reveal any two that are
    // swapped.
    QTest::newRow("full row")
        << "INSERT INTO test_ratings VALUES ('current', 5, 1, 4, 2, 'Фото', 'PDF', 'Импорт', 'x', 'x')"
        << R"({"ui_convenience":5,"form_clarity":1,"pdf_quality":4,"performance":2,)"
           R"("what_liked":"Фото","what_blocked":"PDF","top_priority":"Импорт"})";
}

// Loads a row written by plain SQL, exports it and loads it again, because exportRating() also
// saves the rating it is given. The first load must be empty, which shows that the value read
// later comes from the inserted row.
void TestTesterExports::ratingRoundTrip()
{
    QFETCH(QString, insert);
    QFETCH(QString, expected);
    TestRatingService service(*m_db);
    QVERIFY(!test::await(service.load()).has_value());
    exec(insert);

    const std::optional<TestRating> stored = test::await(service.load());
    QVERIFY(stored.has_value());
    const nlohmann::ordered_json json = readJsonFile(test::await(service.exportRating(*stored)));
    QCOMPARE(keysOf(json).mid(0, 2), (QStringList{"app", "created_at"}));
    // The copy drops app and created_at, the latter because it depends on the clock. What remains
    // is compared as one string, so key order, null against "" and unescaped Cyrillic are all
    // checked at once; dump() without an indent writes no spaces.
    nlohmann::ordered_json rating = json;
    rating.erase("app");
    rating.erase("created_at");
    QCOMPARE(QString::fromStdString(rating.dump()), expected);
    // Stored back unchanged, but for the absent texts, which are written as "".
    const TestRating again = *test::await(service.load());
    QCOMPARE(again.uiConvenience, stored->uiConvenience);
    QCOMPARE(again.performance, stored->performance);
    QCOMPARE(again.whatLiked.value_or(QString()), stored->whatLiked.value_or(QString()));
}

// Exports twice and expects the second save to replace the first. Both time stamps must be equal
// afterwards, so created_at does not keep the time of the first save but moves along with
// updated_at.
void TestTesterExports::ratingExportKeepsOneRowStampedAtTheLastSave()
{
    TestRatingService service(*m_db);
    // The three texts are null QStrings, yet the stored what_liked column must not be NULL.
    TestRating rating{3, 3, 3, 3, QString(), QString(), QString()};
    test::await(service.exportRating(rating));
    rating.uiConvenience = 5;
    const QString path = test::await(service.exportRating(rating));

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM test_ratings")), 1);
    // The row is returned by value so that it can be read after the database task has ended.
    // Dereferencing queryOne() relies on the row existing, which the count just before has
    // established.
    const auto row = test::await(m_db->run([](SqlConnection &c) {
        return *c.queryOne(QStringLiteral("SELECT * FROM test_ratings WHERE id = 'current'"));
    }));
    QCOMPARE(row.text(QStringLiteral("created_at")), row.text(QStringLiteral("updated_at")));
    // Comparing as text works because the ISO form has a fixed width and runs from year to
    // millisecond, so alphabetical order is also time order.
    QVERIFY(row.text(QStringLiteral("created_at")) > QStringLiteral("2025-03-10T09:41:30.000"));
    QCOMPARE(row.integer(QStringLiteral("ui_convenience")), 5);
    // Texts never stored as NULL.
    QVERIFY(!row.isNull(QStringLiteral("what_liked")));
    QCOMPARE(readJsonFile(path)["ui_convenience"], 5);
}

// The trigger aborts each insert, so the save throws and the exception comes out through await().
// An empty feedback folder then proves that the file is not written ahead of the save.
// QDir::isEmpty() is also true for a folder that was never created.
void TestTesterExports::failedRatingSaveWritesNoFile()
{
    exec(QStringLiteral("CREATE TRIGGER refuse_rating BEFORE INSERT ON test_ratings "
                        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    TestRatingService service(*m_db);
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(service.exportRating(TestRating{})));
    QVERIFY(QDir(m_root->filePath(QStringLiteral("feedback"))).isEmpty());
}

// The tail holds the optional keys that follow the fixed fifteen. A disabled part is left out
// entirely instead of being written as null, and with both enabled the diagnostics come before the
// errors.
void TestTesterExports::feedbackKeys_data()
{
    QTest::addColumn<bool>("diagnostics");
    QTest::addColumn<bool>("recentErrors");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("both off") << false << false << QStringList{};
    QTest::newRow("diagnostics") << true << false << QStringList{"diagnostics_summary_if_enabled"};
    QTest::newRow("recent errors") << false << true << QStringList{"recent_errors_if_enabled"};
    QTest::newRow("both") << true << true
                          << QStringList{"diagnostics_summary_if_enabled", "recent_errors_if_enabled"};
}

// Covers the shape of the file for the four combinations of optional parts, using a draft with
// untidy text: the title of three spaces becomes "", and the description loses its surrounding
// spaces and line break.
void TestTesterExports::feedbackKeys()
{
    QFETCH(bool, diagnostics);
    QFETCH(bool, recentErrors);
    QFETCH(QStringList, tail);
    FeedbackDraft draft;
    draft.feedbackType = QStringLiteral("photo_problem");
    draft.severity = QStringLiteral("high");
    draft.title = QStringLiteral("   ");
    draft.description = QStringLiteral("  Фото не добавляется \n");
    draft.includeDiagnostics = diagnostics;
    draft.includeRecentErrors = recentErrors;

    const QString path = test::await(feedbackService().exportFeedback(draft));
    QCOMPARE(path, QDir(m_root->filePath(QStringLiteral("feedback")))
                       .filePath(QStringLiteral("Kelmor_feedback_2025-03-10_09-41.json")));
    const nlohmann::ordered_json json = readJsonFile(path);
    const QStringList fifteen{"app_name",      "app_version",    "build_number",       "platform",
                              "os_version",    "device_model_if_available", "feedback_type", "severity",
                              "title",         "description",    "steps_to_reproduce", "expected_result",
                              "actual_result", "created_at",     "privacy"};
    QCOMPARE(keysOf(json), fifteen + tail);
    // The platform it runs on, the same the diagnostics name.
    QCOMPARE(json["platform"], runningPlatform().toStdString());
    QCOMPARE(json["feedback_type"], "photo_problem");
    QCOMPARE(json["title"], "");
    QCOMPARE(json["description"], "Фото не добавляется");
    QCOMPARE(keysOf(json["privacy"]), (QStringList{"include_personal_data", "photos_included", "pdf_files_included",
                                                   "database_included", "signatures_included", "backups_included"}));
    // The draft does not set includePersonalData, so this also holds its default to false.
    for (const auto &flag : json["privacy"])
        QCOMPARE(flag, false);
    if (diagnostics) {
        QCOMPARE(json["diagnostics_summary_if_enabled"]["app"], "Kelmor");
        QCOMPARE(json["diagnostics_summary_if_enabled"]["platform"], json["platform"]);
        QCOMPARE(json["diagnostics_summary_if_enabled"].size(), std::size_t(20));
    }
    // Nothing has been logged in this test, so an enabled error list is present but empty; the key
    // does not disappear for lack of errors.
    if (recentErrors)
        QCOMPARE(json["recent_errors_if_enabled"], nlohmann::ordered_json::array());
}

void TestTesterExports::feedbackKeepsPersonalDataOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("not allowed") << false;
    QTest::newRow("allowed") << true;
}

// Logs an error whose text holds a user name inside a path, exports feedback with and without
// permission, and searches the file for what may identify someone. Both rows use the same data, so
// the permission alone explains any difference.
void TestTesterExports::feedbackKeepsPersonalDataOnlyWhenAllowed()
{
    QFETCH(bool, allowed);
    ErrorLogService log(*m_db);
    // These 24 entries and the one logged next make 25, while the export is expected to hold 20,
    // so five are left out. The last one logged must come first in the list.
    for (int i = 0; i < 24; ++i)
        test::await(log.log({QStringLiteral("load"), QStringLiteral("ui"), QStringLiteral("older %1").arg(i)}));
    ErrorLogRequest request;
    request.action = QStringLiteral("open_pdf");
    request.category = QStringLiteral("ui");
    request.error = QStringLiteral("Cannot open C:/Users/ivanov/Documents/generated/act.pdf");
    request.stackTrace = QStringLiteral("#0 open_pdf_frame");
    request.userMessage = QStringLiteral("Не удалось открыть PDF");
    test::await(log.log(request));

    FeedbackDraft draft;
    draft.title = QStringLiteral("PDF");
    draft.description = QStringLiteral("Не открывается");
    // Only the diagnostics are switched off. includeRecentErrors keeps its default, and the error
    // list expected further down shows that this default is on.
    draft.includeDiagnostics = false;
    draft.includePersonalData = allowed;
    const QString path = test::await(feedbackService().exportFeedback(draft));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const nlohmann::ordered_json json = readJsonFile(path);

    // The raw text is searched, not single fields, so a name that slipped in under any key would
    // be found.
    QCOMPARE(text.contains(QStringLiteral("ivanov")), allowed);
    QCOMPARE(text.contains(QStringLiteral("service-laptop-7")), allowed);
    // The key stays in both cases and only its value is emptied, which keeps the fifteen fixed
    // keys the same for a reader of the file.
    QCOMPARE(json["device_model_if_available"], allowed ? "service-laptop-7" : "");
    QCOMPARE(json["privacy"]["include_personal_data"], allowed);
    // Stack traces stay out even when personal data is allowed, so this line does not depend on
    // the row.
    QVERIFY(!text.contains(QStringLiteral("stack_trace")) && !text.contains(QStringLiteral("open_pdf_frame")));
    const auto &errors = json["recent_errors_if_enabled"];
    QCOMPARE(errors.size(), std::size_t(20));
    QCOMPARE(errors[0]["user_message"], "Не удалось открыть PDF");
    // Here the whole key is missing without permission, unlike the device model. The message shown
    // to the user is kept in both rows, so the entry still says what went wrong.
    QCOMPARE(errors[0].contains("technical_message"), allowed);
}

QTEST_GUILESS_MAIN(TestTesterExports)
#include "test_tester_exports.moc"
