#pragma once

#include "features/documents/domain/work_order_lines.h"

#include <QList>
#include <QStringList>
#include <QWidget>

namespace kelmor {

class AppListCard;
class DocumentBlockNavBarLoader;
class DocumentChildList;
class KelmorAppBar;
class Navigator;
struct DocumentProviders;

// The line items of one kind of a work order or work completion act, at
// "/documents/:id/work-order/items/:kind": the add button, then one card per item in
// stored order (title and subtitle as stored) with a delete button, and the block's
// Back / Next bar. A card opens the item's editor. Delete removes the item at once,
// without a question, and reads the list again; the cards shown stay until then.
class WorkOrderItemsScreen : public QWidget {
    Q_OBJECT
public:
    WorkOrderItemsScreen(QString documentId, WorkOrderLineKind kind, bool fromPreview, DocumentProviders &documents,
                         Navigator &navigator, QWidget *parent = nullptr);

    WorkOrderLineKind kind() const { return m_kind; }
    bool isLoaded() const;
    QList<AppListCard *> cards() const;
    KelmorAppBar *appBar() const { return m_appBar; }
    DocumentChildList *list() const { return m_list; }
    DocumentBlockNavBarLoader *navBar() const { return m_navBar; }

    // Reads the items again; the cards shown stay until the read ends.
    void reload();
    // Soft-deletes the item, then reads the list again.
    void deleteItem(const QString &itemId);

    // Called by the running load; not for other callers.
    void showItems(const QList<WorkOrderLineRecord> &items);

private:
    // The route of the kind's list followed by `tail`.
    QString itemRoute(const QStringList &tail) const;

    QString m_documentId;
    WorkOrderLineKind m_kind;
    bool m_fromPreview;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    DocumentChildList *m_list = nullptr;
    DocumentBlockNavBarLoader *m_navBar = nullptr;
};

} // namespace kelmor
