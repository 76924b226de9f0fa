#pragma once

#include "features/sync/data/row_codec.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/domain/sync_dtos.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace kelmor {

class AppDatabase;
class ErrorLogService;
class SqlConnection;
class SyncConfigStore;

// What `SyncApplyService::pullPages` did.
struct PulledPages {
    int changes = 0; // in the pages applied
    // The last page applied said there is no more: every change up to now is here.
    bool reachedEnd = false;
};

// Writes pulled pages into the local database, parents before children, without the
// change recorder. A local row with an unsent change (dirty) is left alone. The yearly
// document counters move past the numbers of the documents a page writes, in its
// transaction. One object serves one sync cycle: it reads each table's columns once.
class SyncApplyService {
public:
    // `journal`, when given, receives one entry per change that the table refused.
    SyncApplyService(AppDatabase &database, SyncConfigStore &store, ErrorLogService *journal = nullptr);

    // Applies one page and stores its "next_cursor" as the pull cursor in one
    // transaction. A change whose values the table refuses (a NULL in a NOT NULL column, an
    // object, a broken constraint) is undone alone, journalled and passed over, so the
    // cursor still moves past it; any other failure rolls the page back and leaves the
    // cursor where it was.
    QCoro::Task<> applyPull(PullResponse response);

    // Pulls at most `maxPages` pages from the stored cursor and applies each with
    // `applyPull`, in order; stops after a page without "has_more". Gives the number of
    // changes in the pages applied and whether the last one was the end of the feed. The next page is asked for (with the cursor the page
    // carries) as soon as a page has arrived, so that the server answers while the page
    // is written; never more than one page ahead. When a page's write fails, the page
    // asked for meanwhile is awaited and dropped unwritten, and the write's failure ends
    // the pull; a failed request for the next page ends it once the page before is
    // written.
    QCoro::Task<PulledPages> pullPages(SyncApiClient client, int maxPages);

    // How many changes of the last applied page the tables refused.
    int refusedInLastPage() const { return m_refusedInLastPage; }

    using ColumnCache = QHash<QString, TableColumns>;

private:
    AppDatabase &m_database;
    SyncConfigStore &m_store;
    ErrorLogService *m_journal;
    // Filled and read only inside database closures, one at a time.
    std::shared_ptr<ColumnCache> m_columns = std::make_shared<ColumnCache>();
    int m_refusedInLastPage = 0;
};

// The columns of a synchronised table, read once per cache; empty for any other table.
const TableColumns &columnsOf(SqlConnection &connection, SyncApplyService::ColumnCache &cache, const QString &table);

// Gives the NOT NULL device columns without a default (a file's path) that a row of
// `table` to insert lacks an empty text, since they are never taken from elsewhere.
void fillDeviceColumns(const QString &table, LocalRow &row, const TableColumns &columns);

// Sets or replaces one column of a row to write.
void setColumn(LocalRow &row, const QString &column, const QVariant &value);

} // namespace kelmor
