#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace kelmor {

// A lock for work that awaits on the event loop: one holder at a time, the others wait
// on the loop without blocking it. Every waiter looks again when the holder lets go and
// the first to look takes it, so waiters are served in no promised order.
class AsyncLock : public QObject {
    Q_OBJECT
public:
    explicit AsyncLock(QObject *parent = nullptr) : QObject(parent) {}

    bool isLocked() const { return m_locked; }
    // How many callers of lock and waitUntilFree wait for the holder to let go.
    int waiters() const { return m_waiters; }
    // Completes once no one else holds the lock, which is then held by the caller.
    QCoro::Task<> lock();
    // Lets go; the waiters look again.
    void unlock();
    // Completes once no one holds the lock, without taking it.
    QCoro::Task<> waitUntilFree();

    // Runs `action` holding the lock; lets go when it ends, also when it throws.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action);

Q_SIGNALS:
    void released();

private:
    bool m_locked = false;
    int m_waiters = 0;
};

template <typename T>
QCoro::Task<T> AsyncLock::run(std::function<QCoro::Task<T>()> action)
{
    auto locking = lock();
    co_await std::move(locking);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            auto running = action();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        unlock();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            auto running = action();
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        unlock();
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

} // namespace kelmor
