#pragma once

#include "features/directories/application/directory_filter.h"
#include "features/directories/application/selection_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kelmor {

// The rows of one directory table as the list shows them: those that pass the search,
// in the chosen sort. Each row's search text and card texts are built once per read;
// the sorted order is built once per read and per change of the sort, so a keystroke
// only filters that order by comparing strings in memory.
class DirectoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,
        SelectedRole,
    };

    explicit DirectoryListModel(QString table, QObject *parent = nullptr);

    // Replaces the rows read; the search, the sort and the selection stay.
    void setRows(QList<DirectoryEntity> rows);
    void setQuery(const QString &query);
    void setSort(DirectorySort sort);
    void setDescending(bool descending);
    void setSelection(SelectionModel selection);
    // Builds the card texts again in the current language.
    void retranslate();

    const QString &table() const { return m_table; }
    const QString &query() const { return m_query; }
    DirectorySort sort() const { return m_sort; }
    bool descending() const { return m_descending; }
    const SelectionModel &selection() const { return m_selection; }
    // The number of rows read, shown or not.
    int totalCount() const { return int(m_rows.size()); }
    // The ids of the shown rows, in their order.
    QList<QString> shownIds() const;
    const DirectoryEntity &shownRow(int row) const { return m_rows[m_shown[row]].entity; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Entry {
        DirectoryEntity entity;
        QString title;
        QString subtitle;
    };

    void resort();
    void refilter();

    QString m_table;
    QList<Entry> m_rows;
    QList<DirectorySearchRow> m_search;
    QList<int> m_sorted;
    QList<int> m_shown;
    QString m_query;
    DirectorySort m_sort = DirectorySort::Title;
    bool m_descending = false;
    SelectionModel m_selection;
};

} // namespace kelmor
