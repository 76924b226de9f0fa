#pragma once

#include <QList>
#include <QObject>

#include <functional>

namespace kelmor::test {

// Keeps what `read` answers each time `signal` fires, in order. A state that an action
// passes through (busy, its buttons disabled) may come and go before the action returns
// on a loaded machine; the test asserts the recorded sequence once the action ended.
template <typename State>
class StateRecorder {
public:
    template <typename Sender, typename Signal>
    StateRecorder(const Sender *sender, Signal signal, std::function<State()> read) : m_read(std::move(read))
    {
        m_connection = QObject::connect(sender, signal, [this] { m_states.append(m_read()); });
    }
    ~StateRecorder() { QObject::disconnect(m_connection); }
    StateRecorder(const StateRecorder &) = delete;
    StateRecorder &operator=(const StateRecorder &) = delete;

    const QList<State> &states() const { return m_states; }
    // The states without repeats: each one that differs from the one before.
    QList<State> changes() const
    {
        QList<State> changes;
        for (const State &state : m_states) {
            if (changes.isEmpty() || !(changes.constLast() == state))
                changes.append(state);
        }
        return changes;
    }
    void clear() { m_states.clear(); }

private:
    std::function<State()> m_read;
    QList<State> m_states;
    QMetaObject::Connection m_connection;
};

} // namespace kelmor::test
