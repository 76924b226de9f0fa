#pragma once

#include "features/sync/data/sync_api_client.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class SyncConfigStore;

// Once per signed-in user, removes the synchronised documents that the server does not
// list as the user's own (left behind by an earlier account or company on this device).
// A document with unsent work, or one never synchronised, always stays.
class ForeignDocumentCleanup {
public:
    ForeignDocumentCleanup(AppDatabase &database, SyncConfigStore &store);

    // The number of documents removed; none when nothing was attempted (already done for
    // this user, or the server's list could not be had; the next cycle asks again).
    QCoro::Task<std::optional<int>> run(SyncApiClient client);
    QCoro::Task<bool> alreadyDone();

    // "foreign_documents_cleaned:" and the user's server id, or "anonymous".
    static QString doneKeyFor(const std::optional<QString> &userId);

private:
    QCoro::Task<QString> doneKey();

    AppDatabase &m_database;
    SyncConfigStore &m_store;
};

} // namespace kelmor
