#pragma once

#include "core/sync/synced_tables.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelmor {

// The position of a table in the dependency order of syncedTables(); 20 for any other.
int dependencyPosition(const QString &table);

// The items ordered by the dependency position of their table (parents first); items of
// one table keep their relative order, items of unknown tables come last. Items already
// in that order come back as they are; a caller that moves its list in has the items
// moved, not copied.
template <typename T, typename TableOf>
QList<T> orderedByDependency(QList<T> items, TableOf tableOf)
{
    std::vector<int> positions;
    positions.reserve(std::size_t(items.size()));
    for (const T &item : std::as_const(items))
        positions.push_back(dependencyPosition(tableOf(item)));
    if (std::is_sorted(positions.cbegin(), positions.cend()))
        return items;
    const int groups = int(syncedTables().size()) + 1;
    std::vector<QList<T>> byPosition(groups);
    for (qsizetype i = 0; i < items.size(); ++i)
        byPosition[positions[std::size_t(i)]].append(std::move(items[i]));
    QList<T> ordered;
    ordered.reserve(items.size());
    for (QList<T> &group : byPosition) {
        for (T &item : group)
            ordered.append(std::move(item));
    }
    return ordered;
}

// A child table's link to the row it belongs to.
struct ParentLink {
    QString column;
    QString parentTable;
};

// `document_id` → `documents` for the nine document children, `photo_id` →
// `document_photos` for `photo_annotations`; none for every other table.
std::optional<ParentLink> parentLinkOf(const QString &table);

} // namespace kelmor
