#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

namespace kelmor {

class AppDatabase;

// A technical report about the installation: counters and status only, nothing of the
// documents' content. `data` holds, in this order: "app", "version" ("v0.012"),
// "generated_at", "platform", "os_version", "runtime_version", "documents_count",
// "drafts_count", "clients_count", "equipment_count", "defect_templates_count",
// "photos_count", "pdf_count", "error_log_count" (integers), "local_storage_size_bytes"
// (integer, the same as localStorageSizeBytes), "database_available",
// "storage_available" (booleans), "camera_check", "gallery_check", "privacy_note".
struct DiagnosticsReport {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    qint64 localStorageSizeBytes = 0;
};

// Gathers the diagnostics report and writes it as a JSON file for testers to send.
class DiagnosticsService {
public:
    explicit DiagnosticsService(AppDatabase &database);

    // Counts are over whole tables (soft-deleted rows too). The data size is that of the
    // application's data: the database files and the data folders (AppPaths::dataFolders),
    // measured off the event loop, links not followed and unreadable folders skipped.
    // The database and storage checks answer false instead of failing; a failed open of
    // the database or a failed count fails the call.
    QCoro::Task<DiagnosticsReport> collect();
    // Collects a report and writes it to "diagnostics/Kelmor_diagnostics_<yyyy-MM-dd_HH-mm>.json"
    // under the data root (a second export in the same minute replaces the first);
    // returns the file's absolute path.
    QCoro::Task<QString> exportReport();

private:
    AppDatabase &m_database;
};

} // namespace kelmor
