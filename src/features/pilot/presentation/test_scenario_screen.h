#pragma once

#include "features/pilot/application/test_scenario_service.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <QList>

#include <optional>

class QCheckBox;
class QLabel;

namespace kelmor {

class Navigator;
struct CoreProviders;
struct PilotProviders;

// The test scenario ("/settings/test-scenario"): the progress card, one check box per
// step in the scenario's order, then export, reset and the way to the rating. Each tick is
// stored at once and the progress read again; the ring turns until the first read (and
// stays when it fails).
class TestScenarioScreen : public TesterScreen {
    Q_OBJECT
public:
    TestScenarioScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator, QWidget *parent = nullptr);

    // The progress last read; none before the first read.
    const std::optional<TestScenarioProgress> &progress() const { return m_progress; }
    QString progressTitle() const;
    // The check box of the step at `index` in the scenario's order.
    QCheckBox *stepBox(int index) const { return m_boxes.value(index); }
    TesterButton *exportButton() const { return m_export; }
    TesterButton *resetButton() const { return m_reset; }
    TesterButton *ratingButton() const { return m_rating; }

protected:
    void changeEvent(QEvent *event) override;

private:
    friend struct TestScenarioSteps;

    void showProgress(const TestScenarioProgress &progress);
    void refreshTexts();

    CoreProviders &m_core;
    std::optional<TestScenarioProgress> m_progress;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QList<QCheckBox *> m_boxes;
    QList<QLabel *> m_stepLabels;
    TesterButton *m_export = nullptr;
    TesterButton *m_reset = nullptr;
    TesterButton *m_rating = nullptr;
};

} // namespace kelmor
