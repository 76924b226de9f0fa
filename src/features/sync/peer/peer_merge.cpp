#include "features/sync/peer/peer_merge.h"

#include "core/common/local_time.h"

#include <QDateTime>

namespace kelmor {

const QString kEpochStamp = QStringLiteral("1970-01-01T00:00:00.000");

bool incomingWins(const std::optional<QString> &local, const QString &incoming)
{
    if (!local || local->isEmpty())
        return true;
    if (incoming.isEmpty())
        return false;
    // Equal texts are equal times; most keys of two devices that synchronised before
    // compare so, and reading the times is what a comparison costs.
    if (incoming == *local)
        return false;
    const QDateTime localTime = parseIsoDateTime(*local);
    const QDateTime incomingTime = parseIsoDateTime(incoming);
    if (localTime.isValid() && incomingTime.isValid())
        return incomingTime > localTime;
    return incoming > *local;
}

QString effectiveStamp(const QString &updated, const QString &deleted, const QString &created)
{
    if (!updated.isEmpty())
        return !deleted.isEmpty() && incomingWins(updated, deleted) ? deleted : updated;
    if (!deleted.isEmpty())
        return deleted;
    return created.isEmpty() ? kEpochStamp : created;
}

QString timestampOf(const SqlRow &row)
{
    return effectiveStamp(row.text(QStringLiteral("updated_at")), row.text(QStringLiteral("deleted_at")),
                          row.text(QStringLiteral("created_at")));
}

} // namespace kelmor
