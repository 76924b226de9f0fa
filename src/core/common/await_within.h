#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>

namespace kelmor {

// Awaits `task` for at most `limit`. Returns true when it finished in time (rethrowing
// its failure), false when the limit passed first. The task is not cancelled: it runs
// on to its end, unobserved.
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit);

namespace detail {

// Tells the waiter of awaitWithin that the task has settled.
class SettledSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

} // namespace detail
} // namespace kelmor
