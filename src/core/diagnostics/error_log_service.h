#pragma once

#include "core/diagnostics/error_log_entry.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <vector>

namespace kelmor {

class AppDatabase;
class SqlConnection;

// What a caller journals; the fields follow the columns of `error_logs`.
struct ErrorLogRequest {
    std::optional<QString> action;
    QString category;
    QString error; // the error's text form (see errorText)
    std::optional<QString> stackTrace;
    QString level = QString::fromLatin1(kErrorLevelError);
    std::optional<QString> screen;
    std::optional<QString> userMessage;
};

// The error journal: a bounded list of failures in `error_logs`, newest kept.
//
// All calls run on the thread that owns the AppDatabase. `log`, `list`, `exportLog`
// and `clear` pass database and file failures on; whoever journals a failure swallows
// them. One instance per process: `logWithin` leaves writes running that use it.
class ErrorLogService {
public:
    static constexpr int kMaxEntries = 300;
    static constexpr int kDefaultListLimit = 200;

    explicit ErrorLogService(AppDatabase &database);

    // Inserts one entry, then trims the table to the newest kMaxEntries rows.
    QCoro::Task<ErrorLogEntry> log(ErrorLogRequest request);
    // The same inside the caller's transaction: the entry commits or rolls back with the
    // write it tells of, and a failure to write it fails that write.
    static ErrorLogEntry logIn(SqlConnection &connection, const ErrorLogRequest &request);

    // `log` that waits at most `limit` and never fails: the entry when it was written in
    // time, nothing on failure or time-out. A write that is still waiting (for a database
    // open that hangs, say) carries on in the background.
    QCoro::Task<std::optional<ErrorLogEntry>> logWithin(ErrorLogRequest request, std::chrono::milliseconds limit);

    // The newest entries first, at most `limit` of them.
    QCoro::Task<std::vector<ErrorLogEntry>> list(int limit = kDefaultListLimit);

    // Writes the newest kMaxEntries entries as JSON to
    // "<data root>/diagnostics/Kelmor_error_log_<yyyy-MM-dd_HH-mm>.json", replacing a file
    // of that name, and returns its path.
    QCoro::Task<QString> exportLog();

    // Removes every entry.
    QCoro::Task<> clear();

private:
    AppDatabase &m_database;
};

} // namespace kelmor
