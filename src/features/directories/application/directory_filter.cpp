#include "features/directories/application/directory_filter.h"

#include <algorithm>

namespace kelmor {

namespace {

// Between the parts of a search text, so that no query matches across two values.
constexpr QChar kSeparator(0x1F);

} // namespace

DirectorySearchRow DirectorySearchRow::of(const DirectoryEntity &row)
{
    DirectorySearchRow search;
    search.sortTitle = row.title.toLower();
    QString text = search.sortTitle;
    if (row.subtitle) {
        text += kSeparator;
        text += row.subtitle->toLower();
    }
    for (const auto &[column, value] : row.values.entries()) {
        if (value.isNull())
            continue;
        text += kSeparator;
        text += value.toString().toLower();
    }
    search.searchText = std::move(text);
    search.updatedAt = row.updatedAt;
    return search;
}

namespace DirectoryFilter {

QString normalizedQuery(const QString &query)
{
    return query.trimmed().toLower();
}

bool matches(const DirectoryEntity &row, const QString &query)
{
    const QString needle = normalizedQuery(query);
    return needle.isEmpty() || DirectorySearchRow::of(row).searchText.contains(needle);
}

QList<int> sortedOrder(const QList<DirectorySearchRow> &rows, bool descending, DirectorySort sort)
{
    QList<int> order(rows.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto compare = [&rows, sort](int a, int b) {
        if (sort == DirectorySort::Title)
            return QString::compare(rows[a].sortTitle, rows[b].sortTitle, Qt::CaseSensitive);
        const QDateTime &left = rows[a].updatedAt;
        const QDateTime &right = rows[b].updatedAt;
        return left < right ? -1 : (right < left ? 1 : 0);
    };
    std::stable_sort(order.begin(), order.end(), [&compare, descending](int a, int b) {
        const int result = compare(a, b);
        return descending ? result > 0 : result < 0;
    });
    return order;
}

QList<int> kept(const QList<DirectorySearchRow> &rows, const QList<int> &order, const QString &normalizedQuery)
{
    if (normalizedQuery.isEmpty())
        return order;
    QList<int> result;
    for (int index : order)
        if (rows[index].searchText.contains(normalizedQuery))
            result.append(index);
    return result;
}

QList<DirectoryEntity> apply(const QList<DirectoryEntity> &rows, bool descending, const QString &query,
                             DirectorySort sort)
{
    QList<DirectorySearchRow> search;
    search.reserve(rows.size());
    for (const DirectoryEntity &row : rows)
        search.append(DirectorySearchRow::of(row));
    QList<DirectoryEntity> result;
    for (int index : kept(search, sortedOrder(search, descending, sort), normalizedQuery(query)))
        result.append(rows[index]);
    return result;
}

} // namespace DirectoryFilter

} // namespace kelmor
