#pragma once

#include <QString>

#include <functional>

namespace kelmor::test {

// Runs `work` and returns by how many kilobytes it raised the memory in use at its peak:
// the live heap in the AddressSanitizer build, else the resident memory (Linux). Where
// the peak cannot be measured, the running test fails and says why.
qint64 peakMemoryGrowthKb(const std::function<void()> &work);

// The processor time of the whole process, in milliseconds, that `work` takes: reads run
// on pool threads, and processor time holds on a loaded machine where wall time does not.
// Bounds compare it with a floor measured the same way in the same run, never with a
// number of milliseconds, which would depend on the machine and the build.
qint64 processorMs(const std::function<void()> &work);

// Both of the above for one run of `work`.
struct WorkCost {
    qint64 processorMs = 0;
    qint64 peakMemoryGrowthKb = 0;
};
WorkCost costOf(const std::function<void()> &work);

// What is wrong with `cost` against `floor`, the cost of the same path doing ordinary work
// measured the same way in the same run: more processor time than the floor, or a peak
// memory growth of `maxGrowthKb` or more. Empty when neither. Logs both costs either way.
QString beyondFloor(const WorkCost &cost, const WorkCost &floor, qint64 maxGrowthKb);

} // namespace kelmor::test
