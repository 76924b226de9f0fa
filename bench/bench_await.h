#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace bench {

// Runs the event loop until the task is done; its failure ends the benchmark.
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    auto settle = [](QCoro::Task<T> t, std::optional<T> *out, std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(settle(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// The same for a task without a value.
inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    auto settle = [](QCoro::Task<> t, std::exception_ptr *failure) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(settle(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace bench
