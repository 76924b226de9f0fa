#pragma once

#include "features/directories/domain/directory_definition.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kelmor {

// How the directory list orders its rows: by display name, or by update time.
enum class DirectorySort { Title, RecentlyUpdated };

// What the search and the sort look at in one row, built once per read so that a
// keystroke only compares strings in memory.
struct DirectorySearchRow {
    // The lower-cased display name, subtitle and every non-null value of the row, each
    // apart from the next by a control character no query holds.
    QString searchText;
    // The lower-cased display name.
    QString sortTitle;
    QDateTime updatedAt;

    static DirectorySearchRow of(const DirectoryEntity &row);
};

// The search and the two sort orders of the directory list.
namespace DirectoryFilter {

// The query as it is compared: trimmed and lower-cased.
QString normalizedQuery(const QString &query);

// Whether the row passes: an empty trimmed query lets every row pass; otherwise the
// lower-cased display name, the subtitle or the text of any non-null column value (the
// id, the time stamps and the sync columns too) contains the lower-cased query.
bool matches(const DirectoryEntity &row, const QString &query);

// The rows that pass, sorted by one comparison: the lower-cased display names by
// character code, or the update times earlier first; `descending` negates it. Rows that
// compare equal keep their given order.
QList<DirectoryEntity> apply(const QList<DirectoryEntity> &rows, bool descending, const QString &query,
                             DirectorySort sort);

// The indexes of `rows` in sorted order, all of them (the order apply gives without a
// query). A subset filtered from this order is the subset sorted, since equal rows keep
// their given order.
QList<int> sortedOrder(const QList<DirectorySearchRow> &rows, bool descending, DirectorySort sort);

// Of `order`, the indexes whose row contains the normalised query (all for an empty one).
QList<int> kept(const QList<DirectorySearchRow> &rows, const QList<int> &order, const QString &normalizedQuery);

} // namespace DirectoryFilter

} // namespace kelmor
