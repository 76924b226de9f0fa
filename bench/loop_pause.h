#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <exception>
#include <optional>

namespace bench {

// Runs `task` on an event loop and measures the longest gap between two turns of it
// (a 1 ms timer that is late by the pause).
template <typename T>
T runMeasured(QCoro::Task<T> task, double *longestPauseMs)
{
    std::optional<T> result;
    std::exception_ptr failure;
    QEventLoop loop;
    auto settle = [](QCoro::Task<T> running, std::optional<T> *out, std::exception_ptr *error,
                     QEventLoop *waiting) -> QCoro::Task<> {
        try {
            *out = co_await std::move(running);
        } catch (...) {
            *error = std::current_exception();
        }
        waiting->quit();
    };
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer sinceTurn;
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    sinceTurn.start();
    tick.start();
    QCoro::Task<> settling = settle(std::move(task), &result, &failure, &loop);
    if (!result && !failure)
        loop.exec();
    *longestPauseMs = longest;
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace bench
