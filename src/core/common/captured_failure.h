#pragma once

#include <QCoro/QCoroTask>

#include <exception>

namespace kelmor {

// The outcome of a task whose failure must be cleaned up after: a coroutine cannot await
// inside a catch handler, so the failure is handed out and rethrown after the clean-up.
struct CapturedFailure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
};

template <typename T>
QCoro::Task<CapturedFailure> captureFailure(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return CapturedFailure{std::current_exception()};
    }
    co_return CapturedFailure{};
}

} // namespace kelmor
