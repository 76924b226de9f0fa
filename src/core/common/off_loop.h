#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kelmor {

// Runs `fn(args...)` on the thread pool and completes with its result on the caller's
// event loop. An exception reaches the caller as it was thrown (a future alone turns
// every exception that is no QException into QUnhandledException).
template <typename Fn, typename... Args>
auto runOffLoop(Fn fn, Args... args) -> QCoro::Task<std::invoke_result_t<Fn &, Args &...>>
{
    using R = std::invoke_result_t<Fn &, Args &...>;
    if constexpr (std::is_void_v<R>) {
        auto running = QtConcurrent::run([fn = std::move(fn), ... args = std::move(args)]() mutable {
            try {
                fn(args...);
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        });
        const std::exception_ptr error = co_await running;
        if (error)
            std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<R> value;
            std::exception_ptr error;
        };
        auto running = QtConcurrent::run([fn = std::move(fn), ... args = std::move(args)]() mutable {
            Outcome outcome;
            try {
                outcome.value.emplace(fn(args...));
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        Outcome outcome = co_await running;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        co_return std::move(*outcome.value);
    }
}

// Drops `value` on the thread pool: freeing data made of many small allocations (parsed
// JSON, say) takes time that a busy thread or the event loop had better spend otherwise.
// `value` must hold the last reference to what it shares.
template <typename T>
void releaseOffLoop(T value)
{
    QThreadPool::globalInstance()->start([held = std::move(value)]() mutable { T dropped = std::move(held); });
}

} // namespace kelmor
