#include "core/diagnostics/detached_task.h"

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/error_log_entry.h"
#include "core/diagnostics/error_text.h"

namespace kelmor {

void reportUncaughtTaskError(std::exception_ptr error) noexcept
{
    try {
        if (CrashReporter *reporter = CrashReporter::active())
            reporter->reportDetached(errorText(error), std::nullopt, QString::fromLatin1(error_category::kZone));
    } catch (...) {
        // Nothing is left to tell.
    }
}

} // namespace kelmor
