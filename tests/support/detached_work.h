#pragma once

#include <QString>

namespace kelmor::test {

// How long a test waits for work left running on a loaded machine.
inline constexpr int kDetachedWorkWaitMs = 20'000;

// Waits until no task started by runDetached runs any more, also none started by the calls
// the event queue holds: the work an action or a closed screen left going has ended. A
// test calls it before it asserts that something did not happen, and fixtures before the
// services that work uses go away. False, with the places that started the tasks still
// running in the test's log, after `timeoutMs`.
bool waitForDetachedTasks(int timeoutMs = kDetachedWorkWaitMs);

} // namespace kelmor::test
