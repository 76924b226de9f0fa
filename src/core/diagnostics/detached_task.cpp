/*
 * Keeps a process-wide count of running detached tasks and passes on the errors that escape them.
 * Each DetachedTaskEntry adds its task to a mutex-guarded registry when built and takes it out
 * when destroyed, and the two query functions read that registry under the same lock.
 */
#include "core/diagnostics/detached_task.h"

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/error_log_entry.h"
#include "core/diagnostics/error_text.h"

#include <QFileInfo>

#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace kelmor {
namespace {

// The running detached tasks by the place that started them. Tasks may start on any
// thread that runs an event loop.
struct DetachedTaskRegistry {
    std::mutex mutex;
    // The key views the file name of a std::source_location, which has static storage, so no copy
    // is needed. The value counts the tasks now running from that place.
    std::map<std::pair<std::string_view, std::uint_least32_t>, int> running;
    int total = 0;
};

DetachedTaskRegistry &detachedTaskRegistry()
{
    static DetachedTaskRegistry registry;
    return registry;
}

} // namespace

void reportUncaughtTaskError(std::exception_ptr error) noexcept
{
    // Building the text or the report may itself throw, which would end the process in a noexcept
    // function.
    try {
        if (CrashReporter *reporter = CrashReporter::active())
            reporter->reportDetached(errorText(error), std::nullopt, QString::fromLatin1(error_category::kZone));
    } catch (...) {
        // Nothing is left to tell.
    }
}

int runningDetachedTasks() noexcept
{
    DetachedTaskRegistry &registry = detachedTaskRegistry();
    const std::lock_guard lock(registry.mutex);
    return registry.total;
}

QStringList runningDetachedTaskPlaces()
{
    DetachedTaskRegistry &registry = detachedTaskRegistry();
    const std::lock_guard lock(registry.mutex);
    QStringList places;
    for (const auto &[place, count] : registry.running) {
        const QString file = QFileInfo(QString::fromUtf8(place.first.data(), qsizetype(place.first.size()))).fileName();
        // A place with three running tasks is listed three times, so the list is as long as the
        // total.
        for (int i = 0; i < count; ++i)
            places.append(QStringLiteral("%1:%2").arg(file).arg(place.second));
    }
    return places;
}

namespace detail {

DetachedTaskEntry::DetachedTaskEntry(std::source_location where) noexcept : m_where(where)
{
    DetachedTaskRegistry &registry = detachedTaskRegistry();
    const std::lock_guard lock(registry.mutex);
    ++registry.running[{m_where.file_name(), m_where.line()}];
    ++registry.total;
}

DetachedTaskEntry::~DetachedTaskEntry()
{
    DetachedTaskRegistry &registry = detachedTaskRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.running.find({m_where.file_name(), m_where.line()});
    // The count drops inside the condition; a place that reaches zero is removed, so the map holds
    // running places only.
    if (found != registry.running.end() && --found->second == 0)
        registry.running.erase(found);
    --registry.total;
}

} // namespace detail
} // namespace kelmor
