#include "features/directories/application/directory_list_model.h"

#include "features/directories/application/directory_card_text.h"

namespace kelmor {

DirectoryListModel::DirectoryListModel(QString table, QObject *parent)
    : QAbstractListModel(parent), m_table(std::move(table))
{
}

void DirectoryListModel::setRows(QList<DirectoryEntity> rows)
{
    beginResetModel();
    m_rows.clear();
    m_search.clear();
    m_rows.reserve(rows.size());
    m_search.reserve(rows.size());
    for (DirectoryEntity &row : rows) {
        m_search.append(DirectorySearchRow::of(row));
        QString title = directoryItemTitle(m_table, row);
        QString subtitle = directoryItemSubtitle(m_table, row).value_or(QString());
        m_rows.append(Entry{std::move(row), std::move(title), std::move(subtitle)});
    }
    m_sorted = DirectoryFilter::sortedOrder(m_search, m_descending, m_sort);
    m_shown = DirectoryFilter::kept(m_search, m_sorted, DirectoryFilter::normalizedQuery(m_query));
    endResetModel();
}

void DirectoryListModel::resort()
{
    m_sorted = DirectoryFilter::sortedOrder(m_search, m_descending, m_sort);
    refilter();
}

void DirectoryListModel::refilter()
{
    QList<int> shown = DirectoryFilter::kept(m_search, m_sorted, DirectoryFilter::normalizedQuery(m_query));
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

void DirectoryListModel::setQuery(const QString &query)
{
    m_query = query;
    refilter();
}

void DirectoryListModel::setSort(DirectorySort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    resort();
}

void DirectoryListModel::setDescending(bool descending)
{
    if (descending == m_descending)
        return;
    m_descending = descending;
    resort();
}

void DirectoryListModel::setSelection(SelectionModel selection)
{
    m_selection = std::move(selection);
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {SelectedRole});
}

void DirectoryListModel::retranslate()
{
    for (Entry &entry : m_rows)
        entry.subtitle = directoryItemSubtitle(m_table, entry.entity).value_or(QString());
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {SubtitleRole});
}

QList<QString> DirectoryListModel::shownIds() const
{
    QList<QString> ids;
    ids.reserve(m_shown.size());
    for (int index : m_shown)
        ids.append(m_rows[index].entity.id);
    return ids;
}

int DirectoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant DirectoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_rows[m_shown[index.row()]];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.title;
    case IdRole:
        return entry.entity.id;
    case SubtitleRole:
        return entry.subtitle;
    case SelectedRole:
        return m_selection.contains(entry.entity.id);
    default:
        return {};
    }
}

} // namespace kelmor
