#include "support/work_cost.h"

#include <QFile>
#include <QStringList>

#include <atomic>
#include <ctime>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                              void (*freeHook)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *pointer);
}
#endif

namespace kelmor::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed memory stays resident in its quarantine, so resident
// memory tells little; the live heap is followed through the allocator's hooks instead.
std::atomic<bool> g_tracking{false};
std::atomic<qint64> g_live{0};
std::atomic<qint64> g_peak{0};

void onMalloc(const volatile void *, size_t size)
{
    if (!g_tracking.load(std::memory_order_relaxed))
        return;
    const qint64 live = g_live.fetch_add(qint64(size)) + qint64(size);
    qint64 peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

void onFree(const volatile void *pointer)
{
    if (g_tracking.load(std::memory_order_relaxed) && pointer)
        g_live.fetch_sub(qint64(__sanitizer_get_allocated_size(pointer)));
}
#endif

[[maybe_unused]] qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

qint64 peakMemoryGrowthKb(const std::function<void()> &work)
{
#if defined(__SANITIZE_ADDRESS__)
    static std::once_flag installed;
    std::call_once(installed, [] { __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree); });
    g_live = 0;
    g_peak = 0;
    g_tracking = true;
    work();
    g_tracking = false;
    return g_peak / 1024;
#else
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = peakRssKb();
    work();
    return peakRssKb() - before;
#endif
}

qint64 processorMs(const std::function<void()> &work)
{
    const std::clock_t started = std::clock();
    work();
    return qint64(std::clock() - started) * 1000 / CLOCKS_PER_SEC;
}

WorkCost costOf(const std::function<void()> &work)
{
    WorkCost cost;
    cost.peakMemoryGrowthKb = peakMemoryGrowthKb([&] { cost.processorMs = processorMs(work); });
    return cost;
}

QString beyondFloor(const WorkCost &cost, const WorkCost &floor, qint64 maxGrowthKb)
{
    qInfo("%lld ms of processor time (the floor %lld ms), peak memory grew by %lld kB", cost.processorMs,
          floor.processorMs, cost.peakMemoryGrowthKb);
    QStringList problems;
    if (cost.processorMs > floor.processorMs)
        problems.append(QStringLiteral("took %1 ms of processor time, the floor %2 ms")
                            .arg(cost.processorMs)
                            .arg(floor.processorMs));
    if (cost.peakMemoryGrowthKb >= maxGrowthKb)
        problems.append(QStringLiteral("peak memory grew by %1 kB").arg(cost.peakMemoryGrowthKb));
    return problems.join(QStringLiteral("; "));
}

} // namespace kelmor::test
