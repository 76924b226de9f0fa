#pragma once

#include "core/common/local_time.h"

#include <QDateTime>

#include <atomic>
#include <memory>

namespace kelmor::test {

// Pins the application clock to `start` and moves it on by one millisecond at every
// reading, so that stored times are known and every write gets a later time than the one
// before.
inline void startSteppingClock(const QDateTime &start = QDateTime(QDate(2025, 3, 10), QTime(9, 0)))
{
    auto ticks = std::make_shared<std::atomic<qint64>>(0);
    setClockOverride([start, ticks] { return start.addMSecs(ticks->fetch_add(1)); });
}

} // namespace kelmor::test
