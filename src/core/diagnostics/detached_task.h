#pragma once

#include <QCoro/QCoroTask>

#include <QStringList>

#include <exception>
#include <source_location>

namespace kelmor {

// Hands an error that escaped a detached task to the active crash reporter as category
// "zone"; dropped when no reporter is active. Never throws.
void reportUncaughtTaskError(std::exception_ptr error) noexcept;

// The tasks started by runDetached that have not ended yet, across the process. Work that
// nobody awaits is known by this alone: a test waits until none runs before it asserts
// that something did not happen, and before the services that work uses go away.
int runningDetachedTasks() noexcept;
// Where each of those tasks was started ("file:line"), for a message that tells which
// work never ended.
QStringList runningDetachedTaskPlaces();

namespace detail {

// Counts one detached task, from its start to its end, under the place that started it.
class DetachedTaskEntry {
public:
    explicit DetachedTaskEntry(std::source_location where) noexcept;
    ~DetachedTaskEntry();
    DetachedTaskEntry(const DetachedTaskEntry &) = delete;
    DetachedTaskEntry &operator=(const DetachedTaskEntry &) = delete;

private:
    std::source_location m_where;
};

template <typename T>
QCoro::Task<> guardDetached(QCoro::Task<T> task, std::source_location where)
{
    const DetachedTaskEntry entry(where);
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtTaskError(std::current_exception());
    }
}

} // namespace detail

// Lets a task run on without anyone awaiting it. A QCoro task that nobody awaits loses
// its exception; here it goes to the crash reporter instead. Every coroutine that nobody
// awaits is started through here, so that runningDetachedTasks knows of it.
template <typename T>
void runDetached(QCoro::Task<T> task, std::source_location where = std::source_location::current())
{
    detail::guardDetached<T>(std::move(task), where);
}

} // namespace kelmor
