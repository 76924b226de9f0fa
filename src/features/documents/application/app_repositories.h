#pragma once

#include "core/diagnostics/error_log_service.h"
#include "core/settings/app_preferences_repository.h"
#include "features/documents/data/document_repository.h"
#include "features/security/local_access_repository.h"
#include "features/work_order/data/work_order_repository.h"

#include <memory>

namespace kelmor {

class AppDatabase;

// The composition root of the data side: built once at start-up from the database, it
// owns the repositories and services for the life of the process. Building it opens
// nothing and touches no file.
class AppRepositories {
public:
    explicit AppRepositories(AppDatabase &database);
    ~AppRepositories();

    AppRepositories(const AppRepositories &) = delete;
    AppRepositories &operator=(const AppRepositories &) = delete;

    AppDatabase &database() { return m_database; }
    DocumentRepository &documents() { return m_documents; }
    LocalAccessRepository &localAccess() { return m_localAccess; }
    AppPreferencesRepository &preferences() { return m_preferences; }
    WorkOrderRepository &workOrders() { return m_workOrders; }
    ErrorLogService &errorLog() { return m_errorLog; }

private:
    AppDatabase &m_database;
    DocumentRepository m_documents;
    LocalAccessRepository m_localAccess;
    AppPreferencesRepository m_preferences;
    WorkOrderRepository m_workOrders;
    ErrorLogService m_errorLog;
};

} // namespace kelmor
