#include "features/sync/peer/peer_merge.h"

#include "core/common/local_time.h"

#include <QDateTime>

namespace kelmor {
namespace {

const QString kEpochStamp = QStringLiteral("1970-01-01T00:00:00.000");

std::optional<QString> nonEmptyText(const SqlRow &row, const QString &column)
{
    if (!row.has(column))
        return std::nullopt;
    const QString text = row.text(column);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

bool incomingWins(const std::optional<QString> &local, const QString &incoming)
{
    if (!local || local->isEmpty())
        return true;
    if (incoming.isEmpty())
        return false;
    const QDateTime localTime = parseIsoDateTime(*local);
    const QDateTime incomingTime = parseIsoDateTime(incoming);
    if (localTime.isValid() && incomingTime.isValid())
        return incomingTime > localTime;
    return incoming > *local;
}

QString timestampOf(const SqlRow &row)
{
    const std::optional<QString> updated = nonEmptyText(row, QStringLiteral("updated_at"));
    const std::optional<QString> deleted = nonEmptyText(row, QStringLiteral("deleted_at"));
    std::optional<QString> stamp;
    if (updated)
        stamp = deleted && incomingWins(updated, *deleted) ? deleted : updated;
    else
        stamp = deleted;
    if (!stamp)
        stamp = nonEmptyText(row, QStringLiteral("created_at"));
    return stamp.value_or(kEpochStamp);
}

} // namespace kelmor
