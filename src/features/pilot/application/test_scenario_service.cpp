/*
 * Keeps a tester's progress through a fixed list of steps in a database table and turns it into a
 * JSON file. Reading, ticking and wiping each hand one SQL statement to the database and wait for
 * it. The export joins both sources: the stored flags say what is ticked, the fixed list decides
 * which steps appear and in what order.
 */
#include "features/pilot/application/test_scenario_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/storage/json_export.h"

namespace kelmor {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The keys are also the stored `step_key` values: renaming one here detaches it from
// rows already saved, and the step then reads as not ticked.
const QList<TestScenarioStep> &testScenarioSteps()
{
    static const QList<TestScenarioStep> steps = [] {
        const char *keys[] = {"create_organization_client",
                              "create_private_client",
                              "create_equipment",
                              "create_defect_report",
                              "fill_repair_object",
                              "add_pre_defect_photos",
                              "add_defects",
                              "add_defect_photos",
                              "add_signatures_defect_report",
                              "generate_defect_report_pdf",
                              "share_defect_report_pdf",
                              "create_inspection_act",
                              "add_inspection_stages",
                              "add_stage_photos",
                              "add_signatures_inspection_act",
                              "generate_inspection_act_pdf",
                              "check_history",
                              "check_import",
                              "check_backup",
                              "export_diagnostics"};
        QList<TestScenarioStep> list;
        // The label key is the step key with a prefix: "check_backup" gives
        // "scenario_check_backup".
        for (const char *key : keys)
            list.append({QString::fromLatin1(key), QStringLiteral("scenario_") + QString::fromLatin1(key)});
        return list;
    }();
    return steps;
}

int completedStepCount(const TestScenarioProgress &progress)
{
    // A QMap iterator yields the value, not the key, so this compares the flags with true.
    return int(std::count(progress.cbegin(), progress.cend(), true));
}

QCoro::Task<TestScenarioProgress> TestScenarioService::progress()
{
    auto reading = m_database.run([](SqlConnection &c) {
        return c.query(QStringLiteral("SELECT step_key, is_completed FROM test_scenario_progress"));
    });
    const std::vector<SqlRow> rows = co_await std::move(reading);
    TestScenarioProgress map;
    for (const SqlRow &row : rows)
        map.insert(row.text(QStringLiteral("step_key")), row.flag(QStringLiteral("is_completed")));
    co_return map;
}

// One row per step: the first call inserts it, a later one runs into the same `step_key` and
// overwrites flag and time. Ticking and then unticking a step leaves a single row with
// `is_completed` 0.
QCoro::Task<> TestScenarioService::setCompleted(QString stepKey, bool completed)
{
    // Everything is captured by value, and the time is taken here, before the statement runs.
    auto writing = m_database.run([stepKey, completed, now = localIsoNow()](SqlConnection &c) {
        c.execute(QStringLiteral("INSERT INTO test_scenario_progress (step_key, is_completed, updated_at) "
                                 "VALUES (?, ?, ?) ON CONFLICT(step_key) DO UPDATE SET "
                                 "is_completed = excluded.is_completed, updated_at = excluded.updated_at"),
                  {stepKey, completed ? 1 : 0, now});
    });
    co_await std::move(writing);
}

QCoro::Task<> TestScenarioService::reset()
{
    auto wiping = m_database.run([](SqlConnection &c) { c.execute(QStringLiteral("DELETE FROM test_scenario_progress")); });
    co_await std::move(wiping);
}

// The flags are read first, so a failed read throws before any file is written.
QCoro::Task<QString> TestScenarioService::exportResult()
{
    auto reading = progress();
    const TestScenarioProgress map = co_await std::move(reading);

    // One moment serves both `created_at` and the file name, so the two cannot disagree.
    const QDateTime now = localNow();
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["app"] = "Kelmor";
    document["created_at"] = toLocalIso(now).toStdString();
    document["completed_count"] = completedStepCount(map);
    document["total_count"] = testScenarioSteps().size();
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    // Walking the fixed list keeps the scenario's order, as the map is sorted by key. A step
    // without a row is written as false: with only "check_backup" ticked, the array has 20 entries
    // and one true.
    for (const TestScenarioStep &step : testScenarioSteps())
        steps.push_back({{"key", step.key.toStdString()}, {"is_completed", map.value(step.key, false)}});
    document["steps"] = std::move(steps);
    co_return writeJsonExport(QStringLiteral("feedback"), QStringLiteral("test_result"), now, document);
}

} // namespace kelmor
