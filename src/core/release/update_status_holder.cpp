/*
 * Runs update checks as detached coroutines and lets the newest one alone change the held status.
 * `start` numbers a check, `runCheck` carries the number along, and `checkFinished` or
 * `checkFailed` compares it with the current one before touching any state.
 */
#include "core/release/update_status_holder.h"

#include "core/diagnostics/detached_task.h"

#include <QPointer>

namespace kelmor {

namespace {

// Parameters are taken by value because the coroutine outlives the call that starts it. The
// QPointer turns null when the holder is destroyed during the wait.
QCoro::Task<> runCheck(QPointer<UpdateStatusHolder> holder, UpdateStatusHolder::Compute compute, quint64 generation)
{
    std::optional<UpdateStatus> status;
    try {
        auto checking = compute();
        status = co_await std::move(checking);
    } catch (...) {
        // Only an unreadable running version ends here; the holder shows it as failed.
    }
    if (!holder)
        co_return;
    if (status)
        holder->checkFinished(generation, std::move(*status));
    else
        holder->checkFailed(generation);
}

} // namespace

UpdateStatusHolder::UpdateStatusHolder(Compute compute, QObject *parent) : QObject(parent), m_compute(std::move(compute))
{
}

void UpdateStatusHolder::watch()
{
    if (m_watched)
        return;
    m_watched = true;
    start();
}

void UpdateStatusHolder::invalidate()
{
    Q_EMIT invalidated();
    // Unwatched, nothing needs to be remembered: the first `watch` starts a check anyway.
    if (m_watched)
        start();
}

void UpdateStatusHolder::start()
{
    // A check that is overtaken by a newer one is ignored when it ends.
    const quint64 generation = ++m_generation;
    m_checking = true;
    // A finished status stays visible during a new check; a failed one has nothing to show and
    // returns to loading.
    if (m_state == State::Failed)
        m_state = State::Loading;
    // Sent before the check is started, since that may end without suspending and report its own
    // change.
    Q_EMIT changed();
    runDetached(runCheck(this, m_compute, generation));
}

void UpdateStatusHolder::checkFinished(quint64 generation, UpdateStatus status)
{
    // If check 2 starts while 1 runs, the end of 1 is dropped here and the checking flag stays set
    // until 2 ends.
    if (generation != m_generation)
        return;
    m_checking = false;
    m_state = State::Done;
    m_status = std::move(status);
    Q_EMIT changed();
}

void UpdateStatusHolder::checkFailed(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_checking = false;
    m_state = State::Failed;
    m_status.reset();
    Q_EMIT changed();
}

} // namespace kelmor
