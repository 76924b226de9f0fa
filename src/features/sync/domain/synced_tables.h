#pragma once

#include "core/sync/synced_tables.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace kelmor {

// The position of a table in the dependency order of syncedTables(); 20 for any other.
int dependencyPosition(const QString &table);

// The items ordered by the dependency position of their table (parents first); items of
// one table keep their relative order, items of unknown tables come last.
template <typename T, typename TableOf>
QList<T> orderedByDependency(const QList<T> &items, TableOf tableOf)
{
    const int groups = int(syncedTables().size()) + 1;
    std::vector<QList<T>> byPosition(groups);
    for (const T &item : items)
        byPosition[dependencyPosition(tableOf(item))].append(item);
    QList<T> ordered;
    ordered.reserve(items.size());
    for (const QList<T> &group : byPosition)
        ordered.append(group);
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
