#pragma once

#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/photo_routes.h"
#include "features/documents/presentation/widgets/child_list_card.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace kelmor {

class DocumentBlockNavBarLoader;
class DocumentChildList;
class KelmorAppBar;
class Navigator;
struct DocumentProviders;

// What tells the defect list from the stage list.
struct OrderedChildListKind {
    DocumentBlock block;
    QString segment;        // "defects", "stages"
    PhotoOwnerType photoOwner; // whose photo group a card's photographs are
    QString titleKey;
    QString addKey;
    QString emptyKey;
    QString deleteTitleKey;
    QString deleteTextKey; // empty: the question has no further text
};

// The list screen of a document's defects or stages: cards in stored order with add,
// edit, photos, move up, move down and delete, and the block's Back / Next bar. The list
// is read again after each move and delete; the cards read before stay until then.
// Deleting soft-deletes the row first and then the photographs with their files, so a
// failure in between never leaves a live row whose pictures are gone.
class OrderedChildListScreen : public QWidget {
    Q_OBJECT
public:
    bool isLoaded() const;
    QList<ChildListCard *> cards() const;
    KelmorAppBar *appBar() const { return m_appBar; }
    DocumentChildList *list() const { return m_list; }
    DocumentBlockNavBarLoader *navBar() const { return m_navBar; }

    void reload();
    // Moves the row by `delta` places (-1 up, +1 down) and reads the list again.
    void move(const QString &id, int delta);
    // Asks, then deletes the row with its photographs and reads the list again.
    void remove(const QString &id);

    // Called by the running load; not for other callers.
    void showCards(const QList<ChildListCard *> &cards);

protected:
    OrderedChildListScreen(OrderedChildListKind kind, QString documentId, bool fromPreview,
                           DocumentProviders &documents, Navigator &navigator, QWidget *parent);

    // Reads the rows and their photo counts and hands the cards to showCards. A failure
    // propagates: the progress ring (or the cards read before) stay.
    virtual QCoro::Task<> loadRows(QPointer<OrderedChildListScreen> self) = 0;
    virtual QCoro::Task<> moveRow(QString id, int delta) = 0;
    // Soft-deletes the row; then its photographs.
    virtual QCoro::Task<> removeRow(QString id) = 0;

    QString documentId() const { return m_documentId; }
    DocumentProviders &documents() const { return m_documents; }
    // The actions of the card of row `id`.
    ChildCardActions cardActions(const QString &id);

private:
    static QCoro::Task<> change(QPointer<OrderedChildListScreen> self, QString id, int delta);

    OrderedChildListKind m_kind;
    QString m_documentId;
    bool m_fromPreview;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    DocumentChildList *m_list = nullptr;
    DocumentBlockNavBarLoader *m_navBar = nullptr;
};

// "/documents/:id/defects".
class DefectsListScreen : public OrderedChildListScreen {
    Q_OBJECT
public:
    DefectsListScreen(QString documentId, bool fromPreview, DocumentProviders &documents, Navigator &navigator,
                      QWidget *parent = nullptr);

protected:
    QCoro::Task<> loadRows(QPointer<OrderedChildListScreen> self) override;
    QCoro::Task<> moveRow(QString id, int delta) override;
    QCoro::Task<> removeRow(QString id) override;
};

// "/documents/:id/stages".
class InspectionStagesListScreen : public OrderedChildListScreen {
    Q_OBJECT
public:
    InspectionStagesListScreen(QString documentId, bool fromPreview, DocumentProviders &documents, Navigator &navigator,
                               QWidget *parent = nullptr);

protected:
    QCoro::Task<> loadRows(QPointer<OrderedChildListScreen> self) override;
    QCoro::Task<> moveRow(QString id, int delta) override;
    QCoro::Task<> removeRow(QString id) override;
};

} // namespace kelmor
