#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace kelmor {

class ErrorLogService;

// Journals uncaught errors with the level "fatal" and the action "uncaught_error".
// A failure of the journal itself is swallowed: a report never fails and never shows
// anything. One per process, living on the thread of the AppDatabase; it may be
// called from any thread.
class CrashReporter : public QObject {
public:
    explicit CrashReporter(ErrorLogService &log, QObject *parent = nullptr);
    ~CrashReporter() override;

    // The reporter that the crash hooks and detached tasks report to; null until one is
    // made active, and again once it is destroyed. Errors that find none are dropped.
    static CrashReporter *active();
    static void setActive(CrashReporter *reporter);

    // Writes the entry; never fails. Call on the reporter's thread.
    QCoro::Task<> report(QString error, std::optional<QString> stackTrace, QString category);

    // Starts `report` and returns at once; from any thread.
    void reportDetached(QString error, std::optional<QString> stackTrace, QString category);

    // Writes the entry and blocks for at most `limit`; from any thread. For hooks after
    // which the process ends. On the reporter's own thread it runs the event loop
    // meanwhile. True when the entry was written in time.
    bool reportAndWait(QString error, std::optional<QString> stackTrace, QString category,
                       std::chrono::milliseconds limit);

private:
    ErrorLogService &m_log;
};

} // namespace kelmor
