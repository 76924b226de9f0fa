#pragma once

#include <QCoro/QCoroTask>

#include <exception>

namespace kelmor {

// Hands an error that escaped a detached task to the active crash reporter as category
// "zone"; dropped when no reporter is active. Never throws.
void reportUncaughtTaskError(std::exception_ptr error) noexcept;

namespace detail {

template <typename T>
QCoro::Task<> guardDetached(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtTaskError(std::current_exception());
    }
}

} // namespace detail

// Lets a task run on without anyone awaiting it. A QCoro task that nobody awaits loses
// its exception; here it goes to the crash reporter instead.
template <typename T>
void runDetached(QCoro::Task<T> task)
{
    detail::guardDetached<T>(std::move(task));
}

} // namespace kelmor
