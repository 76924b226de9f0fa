#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

namespace kelmor {

class AppInfoService;
class DiagnosticsService;
class ErrorLogService;

// One tester's report as the feedback form holds it; the texts as typed.
struct FeedbackDraft {
    QString feedbackType;
    QString severity;
    QString title;
    QString description;
    QString stepsToReproduce;
    QString expectedResult;
    QString actualResult;
    bool includeDiagnostics = true;
    bool includeRecentErrors = true;
    bool includePersonalData = false;
};

// Turns a feedback draft into the JSON file a tester sends on: the application's identity,
// the platform, the trimmed texts, what the file leaves out, and on request the
// diagnostics report and the newest journal entries.
class FeedbackExportService {
public:
    // How many journal entries a feedback carries at most.
    static constexpr int kRecentErrorCount = 20;

    FeedbackExportService(const AppInfoService &appInfo, DiagnosticsService &diagnostics, ErrorLogService &errorLog,
                          std::function<QString()> hostName);

    // The payload, keys in a fixed order: "app_name" ... "actual_result", "created_at",
    // "privacy", then "diagnostics_summary_if_enabled" and "recent_errors_if_enabled" only
    // when asked for. Journal entries never carry their stack trace. Without the personal
    // data switch the host name is "" and the entries leave out their technical message
    // and extra data, which may name paths, users or customers.
    QCoro::Task<nlohmann::ordered_json> buildPayload(FeedbackDraft draft);
    // Writes the payload to "feedback/Kelmor_feedback_<yyyy-MM-dd_HH-mm>.json" under the
    // data root and returns its path; any failure on the way fails the call.
    QCoro::Task<QString> exportFeedback(FeedbackDraft draft);

private:
    const AppInfoService &m_appInfo;
    DiagnosticsService &m_diagnostics;
    ErrorLogService &m_errorLog;
    std::function<QString()> m_hostName;
};

} // namespace kelmor
