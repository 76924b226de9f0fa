/*
 * Alternates between delivering posted events and waiting for the count of running detached tasks
 * to reach zero, with one deadline across all rounds.
 */
#include "support/detached_work.h"

#include "core/diagnostics/detached_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QTest>

namespace kelmor::test {

bool waitForDetachedTasks(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A queued call may start a task of its own.
        QCoreApplication::sendPostedEvents();
        if (runningDetachedTasks() == 0)
            return true;
        // Later rounds get only what earlier ones left: 15 s spent of 20 s leaves 5 s.
        const int left = int(qMax<qint64>(0, deadline.remainingTime()));
        // Success loops back instead of returning, since calls queued meanwhile may start further
        // tasks.
        if (!QTest::qWaitFor([] { return runningDetachedTasks() == 0; }, left)) {
            qWarning().noquote() << "Detached tasks still running, started at:"
                                 << runningDetachedTaskPlaces().join(QStringLiteral(", "));
            return false;
        }
    }
}

} // namespace kelmor::test
