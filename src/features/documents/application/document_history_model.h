#pragma once

#include "features/documents/application/document_history_filter.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class DisplayNameResolver;
class DocumentRepository;

// Every live document, newest change first, each with its display names resolved one
// after another.
QCoro::Task<QList<DocumentHistoryItem>> loadDocumentHistory(DocumentRepository &documents,
                                                            DisplayNameResolver &displayNames);

// The object a history row names: the equipment of an inspection act, the machine of a
// work order, the repair object (or legacy equipment) of the other two; else "Not selected".
QString historyObjectSummary(const Translate &translate, const DocumentHistoryItem &item);
// "<type> · <client> · <object>[ · Actual PDF | Outdated PDF]".
QString historyRowSubtitle(const Translate &translate, const DocumentHistoryItem &item);

// The history list with its search and filters. The search text of each item is built
// once when the items are set, so a keystroke only compares strings in memory; the kept
// rows are those DocumentHistoryFilter::apply keeps.
class DocumentHistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SubtitleRole,
        TypeRole,
        StatusRole,
        AgreementStatusRole,
    };

    explicit DocumentHistoryModel(Translate translate, QObject *parent = nullptr);

    // Replaces the loaded items; the search and filters stay.
    void setItems(QList<DocumentHistoryItem> items);
    void setQuery(const QString &query);
    void setTypeFilter(std::optional<DocumentType> type);
    void setStatusFilter(std::optional<DocumentStatus> status);
    // Clears the search and both filters.
    void resetFilters();

    const QString &query() const { return m_query; }
    std::optional<DocumentType> typeFilter() const { return m_type; }
    std::optional<DocumentStatus> statusFilter() const { return m_status; }
    // Whether any document was loaded (an empty list then means the filters hide all).
    bool hasItems() const { return !m_items.isEmpty(); }
    const DocumentHistoryItem &item(int row) const { return m_items[m_visible[row]].item; }
    // Every loaded item, kept by the filters or not, as data() answers for its row: for
    // what must hold whatever the filters keep (the rows' heights at a width).
    int loadedCount() const { return int(m_items.size()); }
    QVariant loadedData(int loaded, int role) const;
    // Where the item of a shown row stands among the loaded ones.
    int loadedRow(int row) const { return m_visible[row]; }
    // Changes each time the items are replaced, not when the filters do.
    int itemsRevision() const { return m_itemsRevision; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void filtersChanged();

private:
    struct Entry {
        DocumentHistoryItem item;
        QString searchText;
        QString subtitle;
    };

    QList<int> keptRows() const;
    void refilter();

    Translate m_translate;
    QList<Entry> m_items;
    QList<int> m_visible;
    QString m_query;
    std::optional<DocumentType> m_type;
    std::optional<DocumentStatus> m_status;
    int m_itemsRevision = 0;
};

} // namespace kelmor
