#include "support/work_cost.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <ctime>
#include <limits>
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

// The process's peak resident memory in kilobytes, or -1 when the system does not tell.
[[maybe_unused]] qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            bool ok = false;
            const qint64 kb = line.mid(6).trimmed().split(' ').first().toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

// A check that cannot read the peak must not pass as one that saw no growth: the running
// test fails with the reason, and the answer is a growth that no bound accepts.
qint64 unmeasurable(const QString &why)
{
    QTest::qFail(qPrintable(QStringLiteral("peak memory cannot be measured here: ") + why), __FILE__, __LINE__);
    return std::numeric_limits<qint64>::max() / 4;
}

} // namespace

qint64 peakMemoryGrowthKb(const std::function<void()> &work)
{
#if defined(__SANITIZE_ADDRESS__)
    static std::once_flag installing;
    static bool installed = false;
    std::call_once(installing,
                   [] { installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0; });
    if (!installed)
        return unmeasurable(QStringLiteral("the allocator took no hooks"));
    g_live = 0;
    g_peak = 0;
    g_tracking = true;
    work();
    g_tracking = false;
    return g_peak / 1024;
#else
    // "5" resets the peak to the memory in use now, so the peak after `work` is its own.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1 || !clear.flush())
        return unmeasurable(QStringLiteral("/proc/self/clear_refs does not reset the peak"));
    clear.close();
    const qint64 before = peakRssKb();
    if (before < 0)
        return unmeasurable(QStringLiteral("/proc/self/status gives no VmHWM"));
    work();
    const qint64 after = peakRssKb();
    if (after < 0)
        return unmeasurable(QStringLiteral("/proc/self/status gives no VmHWM"));
    return after - before;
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
