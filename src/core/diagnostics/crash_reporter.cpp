/*
 * Journals uncaught errors as fatal entries through the ErrorLogService, either without waiting or
 * with a bounded wait. `reportDetached` and `reportAndWait` both pack their work into a closure
 * that runs on the reporter's thread: directly when the caller is on it, otherwise as a queued
 * call. A waiting caller and its write share a WaitState, which the write finishes whether it
 * succeeded or not. The process-wide active reporter is an atomic pointer, set by `setActive` and
 * cleared by the destructor of the reporter it names.
 */
#include "core/diagnostics/crash_reporter.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kelmor {
namespace {

std::atomic<CrashReporter *> activeReporter{nullptr};

constexpr auto kUncaughtAction = "uncaught_error";

ErrorLogRequest fatalRequest(QString error, std::optional<QString> stackTrace, QString category)
{
    ErrorLogRequest request;
    request.action = QString::fromLatin1(kUncaughtAction);
    request.category = std::move(category);
    request.error = std::move(error);
    request.stackTrace = std::move(stackTrace);
    request.level = QString::fromLatin1(kErrorLevelFatal);
    return request;
}

// Shared between the waiting thread and the write on the reporter's thread.
struct WaitState {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool written = false;

    void finish(bool ok)
    {
        {
            std::lock_guard lock(mutex);
            done = true;
            written = ok;
        }
        // Notified after the lock is released, so that the woken thread does not block on the
        // mutex again.
        changed.notify_all();
    }
};

// Holds the state by shared_ptr because the waiting caller may have given up and returned before
// `finish` is called.
QCoro::Task<> writeAndSignal(ErrorLogService *log, ErrorLogRequest request, std::chrono::milliseconds limit,
                             std::shared_ptr<WaitState> state)
{
    bool ok = false;
    // An exception counts as "not written"; `finish` must still run, or the waiter would sit out
    // its whole time.
    try {
        auto write = log->logWithin(std::move(request), limit);
        const std::optional<ErrorLogEntry> entry = co_await std::move(write);
        ok = entry.has_value();
    } catch (...) {
    }
    state->finish(ok);
}

} // namespace

CrashReporter::CrashReporter(ErrorLogService &log, QObject *parent) : QObject(parent), m_log(log)
{
}

CrashReporter::~CrashReporter()
{
    // Clears the pointer only if it still names this reporter, so one made active later stays. The
    // exchange needs a local variable because it overwrites its first argument on failure.
    CrashReporter *self = this;
    activeReporter.compare_exchange_strong(self, nullptr);
}

CrashReporter *CrashReporter::active()
{
    return activeReporter.load();
}

void CrashReporter::setActive(CrashReporter *reporter)
{
    activeReporter.store(reporter);
}

QCoro::Task<> CrashReporter::report(QString error, std::optional<QString> stackTrace, QString category)
{
    try {
        auto write = m_log.log(fatalRequest(std::move(error), std::move(stackTrace), std::move(category)));
        co_await std::move(write);
    } catch (...) {
        // The journal is unreachable; an uncaught error has nowhere else to go.
    }
}

void CrashReporter::reportDetached(QString error, std::optional<QString> stackTrace, QString category)
{
    auto start = [this, error = std::move(error), stackTrace = std::move(stackTrace),
                  category = std::move(category)]() mutable {
        runDetached(report(std::move(error), std::move(stackTrace), std::move(category)));
    };
    if (QThread::currentThread() == thread())
        start();
    else
        QMetaObject::invokeMethod(this, std::move(start), Qt::QueuedConnection);
}

bool CrashReporter::reportAndWait(QString error, std::optional<QString> stackTrace, QString category,
                                  std::chrono::milliseconds limit)
{
    auto state = std::make_shared<WaitState>();
    auto start = [log = &m_log, request = fatalRequest(std::move(error), std::move(stackTrace), std::move(category)),
                  limit, state]() mutable { runDetached(writeAndSignal(log, std::move(request), limit, state)); };

    if (QThread::currentThread() == thread()) {
        // Without an application object there is no event processing to carry the write to its
        // end, so nothing is started.
        if (!QCoreApplication::instance())
            return false;
        start();
        // logWithin settles by its own timer at the latest, so this loop ends; the
        // deadline only guards against an event loop that no longer delivers timers.
        QDeadlineTimer deadline(limit * 2);
        // The result is checked before the deadline, so a write that finished during the last pass
        // still counts.
        for (;;) {
            {
                std::lock_guard lock(state->mutex);
                if (state->done)
                    return state->written;
            }
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    if (!QMetaObject::invokeMethod(this, std::move(start), Qt::QueuedConnection))
        return false;
    // `finish` may have run before this lock is taken; the predicate covers that as well as
    // spurious wake-ups.
    std::unique_lock lock(state->mutex);
    // A little beyond the write's own limit, for the hop to the reporter's thread.
    state->changed.wait_for(lock, limit + std::chrono::milliseconds(500), [&] { return state->done; });
    return state->done && state->written;
}

} // namespace kelmor
