/*
 * Collects the dashboard's figures and its list of recent documents in one coroutine.
 * loadDashboardData starts both database reads, awaits them, resolves the names of the newest
 * documents and leaves the counting to countDocuments, which works purely on the values passed in.
 */
#include "features/dashboard/application/dashboard_data.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/sync/change_recorder.h"
#include "features/documents/application/display_name_resolver.h"

namespace kelmor {

// The three figures are independent: a draft with an up-to-date PDF changed today adds one to
// each.
DashboardCounts countDocuments(const QList<DocumentGlance> &documents, const QDateTime &now)
{
    const QDate today = now.date();
    DashboardCounts counts;
    for (const DocumentGlance &document : documents) {
        if (document.status == DocumentStatus::Draft)
            ++counts.drafts;
        if (document.hasPdfPath && !document.isPdfOutdated)
            ++counts.ready;
        if (document.updatedAt.date() == today)
            ++counts.today;
    }
    return counts;
}

// The three references are used across awaits, so their objects must outlive the task.
QCoro::Task<DashboardData> loadDashboardData(AppDatabase &database, DocumentRepository &documents,
                                             DisplayNameResolver &displayNames)
{
    // Both queued on the database worker at once, one after the other.
    auto reading = documents.glance(kDashboardRecentCount);
    auto counting = database.run([](SqlConnection &c) { return unsentRecordCount(c); });
    const DocumentsAtGlance glance = co_await std::move(reading);
    DashboardData data;
    data.waitingForSync = co_await std::move(counting);
    for (const DocumentRecord &document : glance.newest) {
        auto resolving = displayNames.resolve(document);
        DocumentDisplayNames names = co_await std::move(resolving);
        data.recent.append(DocumentHistoryItem{document, std::move(names)});
    }
    // The clock is read after the awaits, so a load that runs past midnight counts by the new
    // date.
    data.counts = countDocuments(glance.documents, localNow());
    co_return data;
}

} // namespace kelmor
