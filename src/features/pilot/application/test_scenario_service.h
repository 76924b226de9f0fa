#pragma once

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QString>

namespace kelmor {

class AppDatabase;

// One step of the tester's scenario: the key it is stored under and the text key of its label.
struct TestScenarioStep {
    QString key;
    QString labelKey;
};

// The scenario's 20 steps in the order a tester walks them.
const QList<TestScenarioStep> &testScenarioSteps();

// Step key -> ticked. A step without a stored row counts as not ticked.
using TestScenarioProgress = QMap<QString, bool>;

// How many flags of `progress` are ticked: every stored key counts, also one that is no
// step of today's list.
int completedStepCount(const TestScenarioProgress &progress);

// The tester's ticks of the scenario, kept in `test_scenario_progress` (local only, not
// synchronised) until reset, and their export as a JSON file to send on.
class TestScenarioService {
public:
    explicit TestScenarioService(AppDatabase &database) : m_database(database) {}

    QCoro::Task<TestScenarioProgress> progress();
    // Stores the step's flag with the time of the change; an unticked step keeps its row.
    QCoro::Task<> setCompleted(QString stepKey, bool completed);
    // Deletes every stored tick.
    QCoro::Task<> reset();
    // Writes "feedback/Kelmor_test_result_<yyyy-MM-dd_HH-mm>.json" ("app", "created_at",
    // "completed_count", "total_count", and the 20 steps in order) and returns its path.
    QCoro::Task<QString> exportResult();

private:
    AppDatabase &m_database;
};

} // namespace kelmor
