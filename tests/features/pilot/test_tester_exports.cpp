// The tester's scenario progress and rating: stored in the real database, exported as
// JSON files under the data root and read back.

#include "core/common/local_time.h"
#include "core/database/app_database.h"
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

nlohmann::ordered_json readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return nlohmann::ordered_json::parse(file.readAll().toStdString());
}

QStringList keysOf(const nlohmann::ordered_json &json)
{
    QStringList keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

} // namespace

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

private:
    qint64 count(const QString &sql)
    {
        return test::await(m_db->run([sql](SqlConnection &c) { return c.scalar(sql); })).toLongLong();
    }
    void exec(const QString &sql)
    {
        test::await(m_db->run([sql](SqlConnection &c) { c.execute(sql); }));
    }

    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<AppDatabase> m_db;
};

void TestTesterExports::init()
{
    m_root = std::make_unique<test::TempDataRoot>();
    m_db = std::make_unique<AppDatabase>();
    test::startSteppingClock(QDateTime(QDate(2025, 3, 10), QTime(9, 41, 30)));
}

void TestTesterExports::cleanup()
{
    clearClockOverride();
    m_db.reset();
    m_root.reset();
}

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
    QTest::newRow("full row")
        << "INSERT INTO test_ratings VALUES ('current', 5, 1, 4, 2, 'Фото', 'PDF', 'Импорт', 'x', 'x')"
        << R"({"ui_convenience":5,"form_clarity":1,"pdf_quality":4,"performance":2,)"
           R"("what_liked":"Фото","what_blocked":"PDF","top_priority":"Импорт"})";
}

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

void TestTesterExports::ratingExportKeepsOneRowStampedAtTheLastSave()
{
    TestRatingService service(*m_db);
    TestRating rating{3, 3, 3, 3, QString(), QString(), QString()};
    test::await(service.exportRating(rating));
    rating.uiConvenience = 5;
    const QString path = test::await(service.exportRating(rating));

    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM test_ratings")), 1);
    const auto row = test::await(m_db->run([](SqlConnection &c) {
        return *c.queryOne(QStringLiteral("SELECT * FROM test_ratings WHERE id = 'current'"));
    }));
    QCOMPARE(row.text(QStringLiteral("created_at")), row.text(QStringLiteral("updated_at")));
    QVERIFY(row.text(QStringLiteral("created_at")) > QStringLiteral("2025-03-10T09:41:30.000"));
    QCOMPARE(row.integer(QStringLiteral("ui_convenience")), 5);
    // Texts never stored as NULL.
    QVERIFY(!row.isNull(QStringLiteral("what_liked")));
    QCOMPARE(readJsonFile(path)["ui_convenience"], 5);
}

void TestTesterExports::failedRatingSaveWritesNoFile()
{
    exec(QStringLiteral("CREATE TRIGGER refuse_rating BEFORE INSERT ON test_ratings "
                        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    TestRatingService service(*m_db);
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(service.exportRating(TestRating{})));
    QVERIFY(QDir(m_root->filePath(QStringLiteral("feedback"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestTesterExports)
#include "test_tester_exports.moc"
