#pragma once

#include "core/diagnostics/detached_task.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>

namespace kelmor {

// Runs the reads of a screen (or of a part of one) so that only the one started last is
// answered: its value goes to `show`, its failure to `failed`, and only while the owner
// still lives and no later `start` or `drop` came; the answers of older reads are
// dropped. A screen keeps one per kind of read it repeats (after an edit, on F5, when a
// signal says the data changed).
class LatestRead {
public:
    // Starts `read` as the newest. Without `failed`, a failure goes on to the crash
    // reporter as a detached task's would ("zone"). The read counts as a detached task
    // started at the caller's place until it ends.
    template <typename T>
    void start(QObject *owner, QCoro::Task<T> read, std::type_identity_t<std::function<void(T)>> show,
               std::function<void(std::exception_ptr)> failed = {},
               std::source_location where = std::source_location::current())
    {
        const quint64 ticket = ++m_state->newest;
        m_state->running = true;
        runDetached(follow<T>(owner, m_state, ticket, std::move(read), std::move(show), std::move(failed)), where);
    }

    // Drops the answers of every read started so far.
    void drop()
    {
        ++m_state->newest;
        m_state->running = false;
    }

    // Whether the newest read has not answered yet.
    bool isRunning() const { return m_state->running; }

    // Called when the answer of an older read arrives and is dropped (its owner still
    // there): for those who wait until every read has ended.
    void setDroppedHandler(std::function<void()> dropped) { m_state->dropped = std::move(dropped); }

private:
    struct State {
        quint64 newest = 0;
        bool running = false;
        std::function<void()> dropped;
    };

    template <typename T>
    static QCoro::Task<> follow(QPointer<QObject> owner, std::shared_ptr<State> state, quint64 ticket,
                                QCoro::Task<T> read, std::function<void(T)> show,
                                std::function<void(std::exception_ptr)> failed)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            T answer = co_await std::move(read);
            value.emplace(std::move(answer));
        } catch (...) {
            error = std::current_exception();
        }
        if (!owner)
            co_return;
        if (ticket != state->newest) {
            if (state->dropped)
                state->dropped();
            co_return;
        }
        state->running = false;
        if (value)
            show(std::move(*value));
        else if (failed)
            failed(error);
        else
            std::rethrow_exception(error);
    }

    // Shared with the reads under way, which may end after their owner.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kelmor
