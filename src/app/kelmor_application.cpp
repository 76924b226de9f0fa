/*
 * Catches errors that would otherwise end unrecorded and hands them to the active CrashReporter.
 * Exceptions from event delivery are reported detached, since the event loop goes on, while fatal
 * Qt messages and std::terminate are reported with a bounded wait because the process is about to
 * end. The hooks are plain functions without a context argument, so the earlier handlers live in
 * file-level state that installCrashHooks fills.
 */
#include "app/kelmor_application.h"

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/error_log_entry.h"
#include "core/diagnostics/error_text.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace kelmor {
namespace {

// How long a dying process waits for its last journal entry.
constexpr std::chrono::milliseconds kFinalReportWait{3000};

std::terminate_handler previousTerminate = nullptr;
QtMessageHandler previousMessageHandler = nullptr;
// Not cleared again, so after the first fatal report a later one returns at once, whichever hook
// raised it.
std::atomic_flag reportingFinalError = ATOMIC_FLAG_INIT;

void reportFinalError(const QString &text, const std::optional<QString> &stackTrace)
{
    // Only the first fatal error is journalled: one raised while reporting would wait forever.
    if (reportingFinalError.test_and_set())
        return;
    // Nothing may escape from here: the process is already ending and the earlier handler still
    // has to get its turn.
    try {
        if (CrashReporter *reporter = CrashReporter::active())
            reporter->reportAndWait(text, stackTrace, QString::fromLatin1(error_category::kPlatform), kFinalReportWait);
    } catch (...) {
    }
}

[[noreturn]] void onTerminate()
{
    const std::exception_ptr error = std::current_exception();
    reportFinalError(error ? errorText(error) : QStringLiteral("std::terminate called without an active exception"),
                     std::nullopt);
    if (previousTerminate)
        previousTerminate();
    // A terminate handler must not return, so this ends the process when there is no earlier
    // handler or it comes back.
    std::abort();
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::optional<QString> where;
        if (context.file)
            where =
                QStringLiteral("%1 (%2:%3)")
                    .arg(QString::fromUtf8(context.function ? context.function : "?"), QString::fromUtf8(context.file))
                    .arg(context.line);
        reportFinalError(message, where);
    }
    // Reached for every message type, so ordinary debug and warning output still goes where it
    // went before.
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace

KelmorApplication::KelmorApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool KelmorApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (CrashReporter *reporter = CrashReporter::active())
            reporter->reportDetached(errorText(std::current_exception()), std::nullopt,
                                     QString::fromLatin1(error_category::kToolkit));
        return false;
    }
}

void installCrashHooks(CrashReporter &reporter)
{
    // Set before the handlers go in, so a hook that fires straight away finds a reporter.
    CrashReporter::setActive(&reporter);
    static std::once_flag installed;
    std::call_once(installed, [] {
        previousTerminate = std::set_terminate(onTerminate);
        previousMessageHandler = qInstallMessageHandler(onMessage);
    });
}

} // namespace kelmor
