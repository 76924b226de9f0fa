#include "features/dashboard/application/dashboard_data.h"

#include "core/common/local_time.h"
#include "features/documents/application/display_name_resolver.h"

namespace kelmor {

DashboardCounts countDocuments(const QList<DocumentGlance> &documents, const QDateTime &now)
{
    const QDate today = now.date();
    DashboardCounts counts;
    for (const DocumentGlance &document : documents) {
        if (document.status == DocumentStatus::WaitingForSync)
            ++counts.waitingForSync;
        if (document.status == DocumentStatus::Draft)
            ++counts.drafts;
        if (document.hasPdfPath && !document.isPdfOutdated)
            ++counts.ready;
        if (document.updatedAt.date() == today)
            ++counts.today;
    }
    return counts;
}

QCoro::Task<DashboardData> loadDashboardData(DocumentRepository &documents, DisplayNameResolver &displayNames)
{
    auto reading = documents.glance(kDashboardRecentCount);
    const DocumentsAtGlance glance = co_await std::move(reading);
    DashboardData data;
    for (const DocumentRecord &document : glance.newest) {
        auto resolving = displayNames.resolve(document);
        DocumentDisplayNames names = co_await std::move(resolving);
        data.recent.append(DocumentHistoryItem{document, std::move(names)});
    }
    data.counts = countDocuments(glance.documents, localNow());
    co_return data;
}

} // namespace kelmor
