#include "core/common/await_within.h"

#include "core/diagnostics/detached_task.h"

#include <QCoro/QCoroSignal>

#include <exception>
#include <memory>

namespace kelmor {
namespace {

struct Outcome {
    detail::SettledSignal signal;
    bool settled = false;
    std::exception_ptr failure;
};

// Runs detached (it catches everything itself); the shared outcome outlives both sides.
QCoro::Task<> settle(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->settled = true;
    Q_EMIT outcome->signal.settled();
}

} // namespace

QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<Outcome>();
    runDetached(settle(std::move(task), outcome));
    if (!outcome->settled) {
        auto waiting = qCoro(&outcome->signal, &detail::SettledSignal::settled, limit);
        co_await std::move(waiting);
    }
    if (!outcome->settled)
        co_return false;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return true;
}

} // namespace kelmor
