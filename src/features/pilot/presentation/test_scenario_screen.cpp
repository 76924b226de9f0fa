/*
 * Shows the scenario's steps as check boxes and keeps them in line with what the service has
 * stored. The constructor builds one row per step and starts a detached first read. A tick or a
 * reset then goes through TestScenarioSteps::change, which writes, reads the progress back and
 * hands it to showProgress. That method alone sets m_progress, from which the boxes and the count
 * are drawn. Boxes, labels and testScenarioSteps() are matched by index, so the three must keep
 * the same order.
 */
#include "features/pilot/presentation/test_scenario_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/share_json_export.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/application/test_scenario_service.h"
#include "features/pilot/pilot_providers.h"
#include "features/pilot/presentation/tester_icons.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// A step's label beside its box: it wraps, and a click on it toggles the box.
class ScenarioStepLabel : public QLabel {
public:
    // A QCheckBox does not wrap its own text, so the box stays without text and this label carries
    // it.
    ScenarioStepLabel(QCheckBox *box, QWidget *parent) : QLabel(parent), m_box(box)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // As with a button, letting go outside the label cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_box->setFocus(Qt::MouseFocusReason);
            // click() and not setChecked(), because only click() emits clicked, the signal that
            // stores the step.
            m_box->click();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    // Not owned; box and label are children of the same row.
    QCheckBox *m_box;
};

} // namespace

struct TestScenarioSteps {
    // The first read: a failure leaves the ring turning and is not journalled.
    static QCoro::Task<> load(QPointer<TestScenarioScreen> screen, TestScenarioService *service)
    {
        std::optional<TestScenarioProgress> progress;
        try {
            auto reading = service->progress();
            progress = co_await std::move(reading);
        } catch (...) {
        }
        // After a failed read progress is empty and m_progress stays unset, so a later failed
        // change has nothing to restore.
        if (screen && progress)
            screen->showProgress(*progress);
    }

    // Writes first, then reads back. A failure puts the last read back on screen and goes
    // on to the journal of uncaught errors.
    static QCoro::Task<> change(QPointer<TestScenarioScreen> screen, TestScenarioService *service,
                                std::function<QCoro::Task<>()> write)
    {
        // The write is also started inside the try, so a throw while its task is being made is
        // handled like one during the wait. The function object lives in the coroutine's frame,
        // which keeps its captured key alive. The service pointer is used again after the write
        // and must still be valid then.
        try {
            auto writing = write();
            co_await std::move(writing);
            auto reading = service->progress();
            const TestScenarioProgress progress = co_await std::move(reading);
            if (screen)
                screen->showProgress(progress);
        } catch (...) {
            // The click has already changed the box on screen. m_progress still holds the last
            // read, so drawing it again undoes the tick: a box that was clear before the click is
            // clear again.
            if (screen && screen->m_progress)
                screen->showProgress(*screen->m_progress);
            throw;
        }
    }

    static QCoro::Task<> exportResult(QPointer<TestScenarioScreen> screen, CoreProviders *core,
                                      TestScenarioService *service)
    {
        // The result comes from the service alone; nothing is taken from the boxes on screen.
        auto writing = service->exportResult();
        const QString path = co_await std::move(writing);
        auto sharing = shareJsonExport(screen.data(), core, path, QStringLiteral("test_result_exported"));
        co_await std::move(sharing);
    }
};

TestScenarioScreen::TestScenarioScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator,
                                       QWidget *parent)
    : TesterScreen(QStringLiteral("TestScenarioScreen"), QStringLiteral("test_scenario"), navigator, parent),
      m_core(core)
{
    QVBoxLayout *layout = columnLayout();
    auto *card = new QFrame(column());
    card->setObjectName(QStringLiteral("scenarioProgressCard"));
    markCard(card);
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    cardRow->setSpacing(12);
    cardRow->addWidget(new ThemedIcon(AppIcons::checklist(), 28, [](const ColorScheme &s) { return s.primary; }, card),
                       0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("scenarioProgressTitle"));
    setTextStyle(m_title, TextStyle::TitleLarge);
    m_subtitle = new QLabel(card);
    m_subtitle->setObjectName(QStringLiteral("scenarioProgressSubtitle"));
    m_subtitle->setWordWrap(true);
    setTextStyle(m_subtitle, TextStyle::BodyMediumMuted);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    cardRow->addLayout(texts, 1);
    layout->addWidget(card);

    TestScenarioService *service = &pilot.testScenarioServiceProvider.read();
    QPointer<TestScenarioScreen> self(this);
    // Boxes and labels are appended in step order, because showProgress and refreshTexts look them
    // up by the step's index.
    for (const TestScenarioStep &step : testScenarioSteps()) {
        auto *row = new QWidget(column());
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 0, 0, 0);
        rowLayout->setSpacing(12);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("scenarioStep_") + step.key);
        auto *label = new ScenarioStepLabel(box, row);
        rowLayout->addWidget(box, 0, Qt::AlignTop);
        rowLayout->addWidget(label, 1);
        layout->addWidget(row);
        m_boxes.append(box);
        m_stepLabels.append(label);
        const QString key = step.key;
        // clicked comes from the user's action and not from setChecked, so showing a read progress
        // does not store it again. The argument is the state after the click.
        connect(box, &QCheckBox::clicked, this, [self, service, key](bool checked) {
            runDetached(TestScenarioSteps::change(self, service, [service, key, checked] {
                return service->setCompleted(key, checked);
            }));
        });
    }

    m_export = new TesterButton(DocumentIcons::share(), QStringLiteral("export_test_result"),
                                QStringLiteral("exportTestResult"), column());
    m_export->makePrimary();
    m_reset = new TesterButton(DocumentIcons::refresh(), QStringLiteral("reset_progress"),
                               QStringLiteral("resetProgress"), column());
    m_rating = new TesterButton(TesterIcons::star(), QStringLiteral("test_rating"), QStringLiteral("openTestRating"),
                                column());
    for (TesterButton *button : {m_export, m_reset, m_rating})
        layout->addWidget(button);
    layout->addStretch();

    CoreProviders *shared = &m_core;
    // No busy state: each press exports anew.
    connect(m_export, &QPushButton::clicked, this,
            [self, shared, service] { runDetached(TestScenarioSteps::exportResult(self, shared, service)); });
    // A reset takes the same way as a tick, so the boxes clear only once the emptied progress has
    // been read back.
    connect(m_reset, &QPushButton::clicked, this, [self, service] {
        runDetached(TestScenarioSteps::change(self, service, [service] { return service->reset(); }));
    });
    // The navigator is captured by reference and has to outlive this screen.
    connect(m_rating, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/settings/test-rating")); });

    // The rows were made without text; this fills them and sets the count to 0 before the first
    // read is started.
    refreshTexts();
    runDetached(TestScenarioSteps::load(this, service));
}

QString TestScenarioScreen::progressTitle() const
{
    return m_title->text();
}

void TestScenarioScreen::showProgress(const TestScenarioProgress &progress)
{
    // Stored before refreshTexts, which takes the count from it.
    m_progress = progress;
    const QList<TestScenarioStep> &steps = testScenarioSteps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QCheckBox *box = m_boxes.at(i);
        // Keeps the box's toggled and stateChanged signals quiet while it is set by code.
        const QSignalBlocker quiet(box);
        // A step with no entry in the progress shows as not done.
        box->setChecked(progress.value(steps.at(i).key, false));
    }
    refreshTexts();
    showContent();
}

void TestScenarioScreen::refreshTexts()
{
    const int completed = m_progress ? completedStepCount(*m_progress) : 0;
    // With 3 steps done in a list of 10 this reads "3 / 10".
    m_title->setText(QStringLiteral("%1 / %2").arg(completed).arg(testScenarioSteps().size()));
    m_subtitle->setText(AppLocalizations::text(QStringLiteral("test_scenario_progress"))
                            .replace(QStringLiteral("{count}"), QString::number(completed)));
    const QList<TestScenarioStep> &steps = testScenarioSteps();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString text = AppLocalizations::text(steps.at(i).labelKey);
        m_stepLabels.at(i)->setText(text);
        m_boxes.at(i)->setAccessibleName(text);
    }
}

void TestScenarioScreen::changeEvent(QEvent *event)
{
    TesterScreen::changeEvent(event);
    // An event that comes before the constructor has made the title is passed over; the
    // constructor fills the texts itself.
    if (m_title && event->type() == QEvent::LanguageChange)
        refreshTexts();
}

} // namespace kelmor
