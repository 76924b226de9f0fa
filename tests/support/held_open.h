#pragma once

#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kelmor::test {

// A database open that stands still until the test lets it go, so a test proves that a
// caller came back before the open completed by the open's state, not by a clock.
// `hook()` goes into AppDatabase::Options::beforeOpen. An open nobody lets go gives up
// after `patience`, so a caller that wrongly waits for it fails the test instead of
// hanging it.
class HeldOpen {
public:
    explicit HeldOpen(std::chrono::milliseconds patience = std::chrono::seconds(60))
        : m_state(std::make_shared<State>()), m_patience(patience)
    {
    }
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen &) = delete;
    HeldOpen &operator=(const HeldOpen &) = delete;

    std::function<void()> hook() const
    {
        return [state = m_state, patience = int(m_patience.count())] {
            state->started = true;
            state->gate.tryAcquire(1, patience);
            state->completed = true;
        };
    }

    bool started() const { return m_state->started; }
    bool completed() const { return m_state->completed; }
    // Lets every open, this one and any later, go on.
    void release() { m_state->gate.release(1 << 20); }

private:
    struct State {
        QSemaphore gate;
        std::atomic<bool> started = false;
        std::atomic<bool> completed = false;
    };
    std::shared_ptr<State> m_state;
    std::chrono::milliseconds m_patience;
};

} // namespace kelmor::test
