#pragma once

#include <atomic>

namespace kelmor {

// A test seam for the tests that kill a process part way through its work: that work
// names each step it has reached, the child process of such a test prints the steps, and
// the test kills it at a known step instead of after a guessed time. The application
// sets no observer; a step then costs one atomic load.
class StepProbe {
public:
    // Called on the thread that reached the step; may block it for good.
    using Observer = void (*)(const char *step);

    // Null removes the observer.
    static void setObserver(Observer observer) { s_observer.store(observer); }
    static void reach(const char *step)
    {
        if (const Observer observer = s_observer.load())
            observer(step);
    }

private:
    static inline std::atomic<Observer> s_observer{nullptr};
};

} // namespace kelmor
