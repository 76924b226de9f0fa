#include "app/app_repositories.h"

#include "core/database/app_database.h"
#include "core/diagnostics/detached_task.h"

#include <QHostInfo>

namespace kelmor {
namespace {

// A document row that another device wrote in a form this one cannot read is left out
// of the history; the journal keeps a trace of it.
QCoro::Task<> journalUnreadableDocument(ErrorLogService *log, QString documentId, QString error)
{
    ErrorLogRequest request;
    request.action = QStringLiteral("list_documents");
    request.category = QStringLiteral("document");
    request.error = QStringLiteral("Unreadable document row %1: %2").arg(documentId, error);
    auto writing = log->logWithin(request, std::chrono::seconds(5));
    co_await std::move(writing);
}

// A file that stayed after its rows were committed as gone: the write stands, the
// journal keeps the leftover's path for support.
QCoro::Task<> journalLeftoverFile(ErrorLogService *log, RemovalResult result)
{
    ErrorLogRequest request;
    request.action = QStringLiteral("remove_file");
    request.category = QStringLiteral("storage");
    request.error = QStringLiteral("File not removed: %1 (%2)").arg(result.path, result.reason);
    auto writing = log->logWithin(request, std::chrono::seconds(5));
    co_await std::move(writing);
}

} // namespace

AppRepositories::AppRepositories(AppDatabase &database)
    : m_database(database), m_documents(database), m_directories(database), m_companyProfiles(database),
      m_localAccess(database), m_preferences(database), m_workOrders(database, m_documents),
      m_documentCreation(m_documents, m_companyProfiles, m_workOrders, m_directories), m_displayNames(m_directories),
      m_defects(database, m_documents), m_inspectionStages(database, m_documents), m_signatures(database, m_documents),
      m_photos(database, m_documents), m_photoAnnotations(database),
      m_photoAnnotationService(m_photoAnnotations, m_photos), m_errorLog(database),
      m_pdfLifecycle(database, m_documents, m_directories, m_displayNames, m_photos, m_defects, m_inspectionStages,
                     m_signatures, m_workOrders, m_companyProfiles),
      m_duplicateDetection(database), m_excelImport(m_workbooks, m_duplicateDetection),
      m_importErrorReports(m_workbooks), m_importLogs(database), m_importApply(database, m_importErrorReports),
      m_excelExport(database, m_workbooks), m_excelTemplates(m_workbooks), m_backup(database),
      m_restore(database, m_backup), m_demoData(database), m_diagnostics(database), m_pilotReadiness(database, m_backup),
      m_testScenario(database), m_testRating(database),
      m_feedbackExport(m_appInfo, m_diagnostics, m_errorLog, [] { return QHostInfo::localHostName(); })
{
    ErrorLogService *log = &m_errorLog;
    m_documents.setUnreadableRowHandler([log](const QString &documentId, const QString &error) {
        runDetached(journalUnreadableDocument(log, documentId, error));
    });
    const RemovalFailureHandler journalLeftover = [log](const RemovalResult &result) {
        runDetached(journalLeftoverFile(log, result));
    };
    m_documents.setRemovalFailureHandler(journalLeftover);
    m_photos.setRemovalFailureHandler(journalLeftover);
    m_signatures.setRemovalFailureHandler(journalLeftover);
    m_logoStorage.setRemovalFailureHandler(journalLeftover);
}

AppRepositories::~AppRepositories() = default;

} // namespace kelmor
