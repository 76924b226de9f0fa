#pragma once

#include "features/documents/application/document_history_filter.h"
#include "features/documents/data/document_repository.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>

namespace kelmor {

class AppDatabase;
class DisplayNameResolver;

// How many of the most recently changed documents the dashboard lists.
inline constexpr int kDashboardRecentCount = 4;

// The dashboard's figures over every live document.
struct DashboardCounts {
    int drafts = 0;         // status "draft"
    int ready = 0;          // a PDF path (even an empty one) whose PDF is not outdated, any status
    int today = 0;          // changed on today's calendar date

    bool operator==(const DashboardCounts &) const = default;
};

// What the dashboard shows of the documents.
struct DashboardData {
    DashboardCounts counts;
    // The records that wait to be sent to the server (`unsentRecordCount`): what the
    // synchronisation banner counts. A document's status does not say it, and the demo
    // rows are never sent.
    qint64 waitingForSync = 0;
    // The most recently changed documents with their names, newest first.
    QList<DocumentHistoryItem> recent;
};

// Counts `documents` at `now`. A document counts as changed today when its stored change
// time has today's year, month and day as written: a time stored with a zone counts by
// the date it names in that zone, with no conversion.
DashboardCounts countDocuments(const QList<DocumentGlance> &documents, const QDateTime &now);

// One read of the live documents (their states, and the newest ones whole), counted in
// memory at the local time taken once, and one count of the outbox, then the display
// names of the newest resolved one after another. A failure reaches the caller.
QCoro::Task<DashboardData> loadDashboardData(AppDatabase &database, DocumentRepository &documents,
                                             DisplayNameResolver &displayNames);

} // namespace kelmor
