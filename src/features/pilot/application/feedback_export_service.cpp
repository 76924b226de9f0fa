#include "features/pilot/application/feedback_export_service.h"

#include "core/common/local_time.h"
#include "core/diagnostics/error_log_service.h"
#include "core/release/app_info_service.h"
#include "core/storage/json_export.h"
#include "features/data_maintenance/application/diagnostics_service.h"

#include <QSysInfo>

namespace kelmor {

namespace {

std::string trimmedFeedbackText(const QString &text)
{
    return text.trimmed().toStdString();
}

} // namespace

FeedbackExportService::FeedbackExportService(const AppInfoService &appInfo, DiagnosticsService &diagnostics,
                                             ErrorLogService &errorLog, std::function<QString()> hostName)
    : m_appInfo(appInfo), m_diagnostics(diagnostics), m_errorLog(errorLog), m_hostName(std::move(hostName))
{
}

QCoro::Task<nlohmann::ordered_json> FeedbackExportService::buildPayload(FeedbackDraft draft)
{
    auto loading = m_appInfo.load();
    const AppInfo info = co_await std::move(loading);

    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["app_name"] = info.appName.toStdString();
    payload["app_version"] = info.appVersion.toStdString();
    payload["build_number"] = info.buildNumber.toStdString();
    payload["platform"] = info.platform.toStdString();
    payload["os_version"] = QSysInfo::prettyProductName().toStdString();
    // The machine's name often names its owner: only with the tester's consent.
    payload["device_model_if_available"] = draft.includePersonalData ? m_hostName().toStdString() : std::string();
    payload["feedback_type"] = draft.feedbackType.toStdString();
    payload["severity"] = draft.severity.toStdString();
    payload["title"] = trimmedFeedbackText(draft.title);
    payload["description"] = trimmedFeedbackText(draft.description);
    payload["steps_to_reproduce"] = trimmedFeedbackText(draft.stepsToReproduce);
    payload["expected_result"] = trimmedFeedbackText(draft.expectedResult);
    payload["actual_result"] = trimmedFeedbackText(draft.actualResult);
    payload["created_at"] = localIsoNow().toStdString();
    payload["privacy"] = {{"include_personal_data", draft.includePersonalData},
                          {"photos_included", false},
                          {"pdf_files_included", false},
                          {"database_included", false},
                          {"signatures_included", false},
                          {"backups_included", false}};
    if (draft.includeDiagnostics) {
        auto collecting = m_diagnostics.collect();
        const DiagnosticsReport report = co_await std::move(collecting);
        payload["diagnostics_summary_if_enabled"] = report.data;
    }
    if (draft.includeRecentErrors) {
        auto listing = m_errorLog.list(kRecentErrorCount);
        const std::vector<ErrorLogEntry> entries = co_await std::move(listing);
        nlohmann::ordered_json errors = nlohmann::ordered_json::array();
        for (const ErrorLogEntry &entry : entries) {
            nlohmann::ordered_json json = entry.toJson(false);
            // Technical messages and extra data carry paths, user and customer names.
            if (!draft.includePersonalData) {
                json.erase("technical_message");
                json.erase("extra");
            }
            errors.push_back(std::move(json));
        }
        payload["recent_errors_if_enabled"] = std::move(errors);
    }
    co_return payload;
}

QCoro::Task<QString> FeedbackExportService::exportFeedback(FeedbackDraft draft)
{
    auto building = buildPayload(std::move(draft));
    const nlohmann::ordered_json payload = co_await std::move(building);
    co_return writeJsonExport(QStringLiteral("feedback"), QStringLiteral("feedback"), localNow(), payload);
}

} // namespace kelmor
