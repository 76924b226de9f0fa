#pragma once

#include "core/diagnostics/error_log_service.h"
#include "core/release/app_info_service.h"
#include "core/settings/app_preferences_repository.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/company_branding/data/logo_storage_service.h"
#include "features/data_maintenance/application/backup_service.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "features/data_maintenance/application/diagnostics_service.h"
#include "features/data_maintenance/application/restore_service.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/application/display_name_resolver.h"
#include "features/documents/application/document_creation_service.h"
#include "features/documents/application/photo_annotation_service.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/data/photo_annotation_repository.h"
#include "features/documents/data/photo_repository.h"
#include "features/documents/data/signature_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/data/excel_export_service.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/excel_template_service.h"
#include "features/excel/data/import_apply_service.h"
#include "features/excel/data/import_error_report_service.h"
#include "features/excel/data/import_log_repository.h"
#include "features/excel/data/xlsx_workbook_service.h"
#include "features/pdf/data/pdf_lifecycle_service.h"
#include "features/pilot/application/feedback_export_service.h"
#include "features/pilot/application/pilot_readiness_service.h"
#include "features/pilot/application/test_rating_service.h"
#include "features/pilot/application/test_scenario_service.h"
#include "features/security/local_access_repository.h"

namespace kelmor {

class AppDatabase;

// The composition root of the data side: built once at start-up from the database, it
// owns the repositories and services for the life of the process. Building it opens
// nothing and touches no file. Each repository that records changes owns its own
// ChangeRecorder.
class AppRepositories {
public:
    explicit AppRepositories(AppDatabase &database);
    ~AppRepositories();

    AppRepositories(const AppRepositories &) = delete;
    AppRepositories &operator=(const AppRepositories &) = delete;

    AppDatabase &database() { return m_database; }
    DirectoryRepository &directories() { return m_directories; }
    DocumentRepository &documents() { return m_documents; }
    CompanyProfileRepository &companyProfiles() { return m_companyProfiles; }
    LocalAccessRepository &localAccess() { return m_localAccess; }
    AppPreferencesRepository &preferences() { return m_preferences; }
    LogoStorageService &logoStorage() { return m_logoStorage; }
    DocumentCreationService &documentCreation() { return m_documentCreation; }
    DisplayNameResolver &displayNames() { return m_displayNames; }
    DefectRepository &defects() { return m_defects; }
    InspectionStageRepository &inspectionStages() { return m_inspectionStages; }
    WorkOrderRepository &workOrders() { return m_workOrders; }
    SignatureRepository &signatures() { return m_signatures; }
    PhotoRepository &photos() { return m_photos; }
    PhotoAnnotationService &photoAnnotationService() { return m_photoAnnotationService; }
    ErrorLogService &errorLog() { return m_errorLog; }
    PdfLifecycleService &pdfLifecycle() { return m_pdfLifecycle; }
    const XlsxWorkbookService &workbooks() const { return m_workbooks; }
    ExcelImportService &excelImport() { return m_excelImport; }
    ImportApplyService &importApply() { return m_importApply; }
    ImportLogRepository &importLogs() { return m_importLogs; }
    ExcelExportService &excelExport() { return m_excelExport; }
    const ExcelTemplateService &excelTemplates() const { return m_excelTemplates; }
    BackupService &backup() { return m_backup; }
    RestoreService &restore() { return m_restore; }
    DemoDataService &demoData() { return m_demoData; }
    DiagnosticsService &diagnostics() { return m_diagnostics; }
    PilotReadinessService &pilotReadiness() { return m_pilotReadiness; }
    TestScenarioService &testScenario() { return m_testScenario; }
    TestRatingService &testRating() { return m_testRating; }
    FeedbackExportService &feedbackExport() { return m_feedbackExport; }

private:
    // Declared in the order of construction: each member is built from those above it.
    AppDatabase &m_database;
    DocumentRepository m_documents;
    DirectoryRepository m_directories;
    CompanyProfileRepository m_companyProfiles;
    LocalAccessRepository m_localAccess;
    AppPreferencesRepository m_preferences;
    LogoStorageService m_logoStorage;
    WorkOrderRepository m_workOrders;
    DocumentCreationService m_documentCreation;
    DisplayNameResolver m_displayNames;
    DefectRepository m_defects;
    InspectionStageRepository m_inspectionStages;
    SignatureRepository m_signatures;
    PhotoRepository m_photos;
    PhotoAnnotationRepository m_photoAnnotations;
    PhotoAnnotationService m_photoAnnotationService;
    ErrorLogService m_errorLog;
    PdfLifecycleService m_pdfLifecycle;
    XlsxWorkbookService m_workbooks;
    DuplicateDetectionService m_duplicateDetection;
    ExcelImportService m_excelImport;
    ImportErrorReportService m_importErrorReports;
    ImportLogRepository m_importLogs;
    ImportApplyService m_importApply;
    ExcelExportService m_excelExport;
    ExcelTemplateService m_excelTemplates;
    BackupService m_backup;
    RestoreService m_restore;
    DemoDataService m_demoData;
    DiagnosticsService m_diagnostics;
    PilotReadinessService m_pilotReadiness;
    TestScenarioService m_testScenario;
    TestRatingService m_testRating;
    AppInfoService m_appInfo;
    FeedbackExportService m_feedbackExport;
};

} // namespace kelmor
