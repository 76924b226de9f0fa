#include "support/process_steps.h"

#include "core/common/step_probe.h"

#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace kelmor::test {
namespace {

std::atomic<int> g_stopAt{0};
std::atomic<int> g_stepsReached{0};

void printStep(const char *step)
{
    const int reached = ++g_stepsReached;
    std::printf("step %d %s\n", reached, step);
    std::fflush(stdout);
    if (reached == g_stopAt.load()) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

} // namespace

void printStepsAndStandStillAt(int stopAt)
{
    g_stopAt.store(stopAt);
    StepProbe::setObserver(printStep);
}

QByteArray waitForChildStep(QProcess &child, int step, int timeoutMs)
{
    const QByteArray prefix = "step " + QByteArray::number(step) + ' ';
    QByteArray reached;
    (void)QTest::qWaitFor(
        [&] {
            while (reached.isEmpty() && child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith(prefix))
                    reached = line;
            }
            return !reached.isEmpty() || child.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return reached;
}

} // namespace kelmor::test
