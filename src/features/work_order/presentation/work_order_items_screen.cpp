/*
 * Shows one kind of line item of a document as a list of cards and lets the user add, open and
 * delete them. Reading and deleting run as detached coroutines that reach back to the screen
 * through a QPointer: a read ends in showItems, a delete ends in reload, which starts a new read.
 * The screen keeps no copy of the items, so whatever a card needs later, such as its row id, is
 * captured when the card is built.
 */
#include "features/work_order/presentation/work_order_items_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/icon_tool_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/data/document_repository.h"
#include "features/documents/data/work_order_repository.h"
#include "features/documents/document_providers.h"
#include "features/documents/domain/document_child_routes.h"
#include "features/documents/presentation/widgets/add_item_button.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_child_list.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/work_order/presentation/work_order_line_texts.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Turns the repository's list of one concrete line type into the variant type that the screen
// works with, keeping the order. The braces pick the iterator-range constructor, since an iterator
// is not itself a line record.
template <typename Line>
QList<WorkOrderLineRecord> asLineRecords(const QList<Line> &lines)
{
    return {lines.cbegin(), lines.cend()};
}

// The document's live items of the kind. A failure propagates: the progress ring (or the
// cards read before) stay.
QCoro::Task<> loadLineItems(QPointer<WorkOrderItemsScreen> screen, WorkOrderRepository *lines, QString documentId,
                            WorkOrderLineKind kind)
{
    QList<WorkOrderLineRecord> items;
    // Each branch awaits a list of a different type, so the conversion has to happen inside the
    // branch.
    switch (kind) {
    case WorkOrderLineKind::Operation: {
        auto read = lines->operations(documentId);
        items = asLineRecords(co_await std::move(read));
        break;
    }
    case WorkOrderLineKind::CostLine: {
        auto read = lines->costLines(documentId);
        items = asLineRecords(co_await std::move(read));
        break;
    }
    case WorkOrderLineKind::Material: {
        auto read = lines->materials(documentId);
        items = asLineRecords(co_await std::move(read));
        break;
    }
    case WorkOrderLineKind::Period: {
        auto read = lines->periods(documentId);
        items = asLineRecords(co_await std::move(read));
        break;
    }
    }
    // The screen may be destroyed while the read is suspended; the pointer is then null and the
    // result is dropped.
    if (screen)
        screen->showItems(items);
}

// A failure is not caught here: runDetached journals it and the list stays as it was.
QCoro::Task<> deleteLineItem(QPointer<WorkOrderItemsScreen> screen, WorkOrderRepository *lines, QString documentId,
                             WorkOrderLineKind kind, QString itemId)
{
    auto removal = lines->deleteLine(kind, documentId, itemId);
    co_await std::move(removal);
    // The new read starts after the removal has ended, so it cannot run ahead of it and bring the
    // deleted row back into the list.
    if (screen)
        screen->reload();
}

AppIcon lineKindIcon(WorkOrderLineKind kind)
{
    switch (kind) {
    case WorkOrderLineKind::Operation:
        return AppIcons::checklist();
    case WorkOrderLineKind::CostLine:
        return AppIcons::receiptLong();
    case WorkOrderLineKind::Material:
        return AppIcons::machine();
    case WorkOrderLineKind::Period:
        return DocumentIcons::schedule();
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler that checks enum switches can point out a kind added later.
    return AppIcons::checklist();
}

} // namespace

WorkOrderItemsScreen::WorkOrderItemsScreen(QString documentId, WorkOrderLineKind kind, bool fromPreview,
                                           DocumentProviders &documents, Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_documentId(std::move(documentId)), m_kind(kind), m_fromPreview(fromPreview),
      m_documents(documents), m_navigator(navigator)
{
    setObjectName(QStringLiteral("WorkOrderItemsScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    // The app bar gets the document's preview route when fromPreview is set and its edit route
    // otherwise.
    const QString overview = m_fromPreview ? documentChildRoute(m_documentId, {QStringLiteral("preview")}, false)
                                           : documentChildRoute(m_documentId, {QStringLiteral("edit")}, false);
    m_appBar = new KelmorAppBar(
        navigator, {AppLocalizations::text(workOrderKindTitleKey(m_kind)), overview, {}, true, true}, this);
    m_list = new DocumentChildList(
        AppLocalizations::text(QStringLiteral("add")), AppLocalizations::text(QStringLiteral("empty")),
        [this] { m_navigator.go(itemRoute({QStringLiteral("new")})); }, this);
    m_navBar = new DocumentBlockNavBarLoader(m_documentId, workOrderKindBlock(m_kind), m_fromPreview,
                                             documents.documentRepositoryProvider.read(), navigator, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_navBar);
    // Has to stay last: a read that finishes without suspending calls showItems at once, and that
    // needs m_list.
    reload();
}

bool WorkOrderItemsScreen::isLoaded() const
{
    return m_list->hasList();
}

QList<AppListCard *> WorkOrderItemsScreen::cards() const
{
    // The cast relies on showItems, which fills the list with AppListCard objects; another widget
    // type in there would make it undefined behaviour.
    QList<AppListCard *> cards;
    for (QWidget *card : m_list->cards())
        cards.append(static_cast<AppListCard *>(card));
    return cards;
}

// For the tail {id, "edit"} the segments are work-order, items, the kind's key, the id and edit.
// The fromPreview flag is passed along with them.
QString WorkOrderItemsScreen::itemRoute(const QStringList &tail) const
{
    return documentChildRoute(
        m_documentId,
        QStringList{QStringLiteral("work-order"), QStringLiteral("items"), workOrderLineKindKey(m_kind)} + tail,
        m_fromPreview);
}

void WorkOrderItemsScreen::reload()
{
    runDetached(loadLineItems(this, &m_documents.workOrderRepositoryProvider.read(), m_documentId, m_kind));
}

void WorkOrderItemsScreen::deleteItem(const QString &itemId)
{
    // The coroutine takes the id by value, so the reference has to be valid just for this call.
    // The string belongs to the delete button's lambda, which may be gone before the removal ends.
    runDetached(deleteLineItem(this, &m_documents.workOrderRepositoryProvider.read(), m_documentId, m_kind, itemId));
}

void WorkOrderItemsScreen::showItems(const QList<WorkOrderLineRecord> &items)
{
    const AppAccent accent = AppColors::of(this).workOrder;
    const AppIcon icon = lineKindIcon(m_kind);
    // Two lists in step: removes.at(i) is the delete button of cards.at(i), which the tab order
    // below depends on. No items means two empty lists, and the add button is then the only stop
    // set up here.
    QList<QWidget *> cards;
    QList<QWidget *> removes;
    for (const WorkOrderLineRecord &item : items) {
        const QString id = workOrderItemId(item);
        QToolButton *remove =
            makeIconToolButton(DocumentIcons::deleteOutline(), AppLocalizations::text(QStringLiteral("delete")),
                               QStringLiteral("deleteItem"), this);
        // The id is captured by value because the click comes long after the loop's item reference
        // has ended.
        connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
        auto *card = new AppListCard({accent,
                                      icon,
                                      workOrderItemTitle(item),
                                      workOrderItemSubtitle(item),
                                      remove,
                                      [this, id] {
                                          m_navigator.go(itemRoute({id, QStringLiteral("edit")}));
                                      },
                                      {}});
        card->setProperty("itemId", id);
        cards.append(card);
        removes.append(remove);
    }
    // Comes before the tab order is set: the cards are created without a parent, and
    // QWidget::setTabOrder needs both widgets in the same window.
    m_list->setCards(cards);
    // Each card's delete button follows its card.
    QWidget *previous = m_list->addButton()->button();
    // With two items the chain is add button, card 0, delete 0, card 1, delete 1; previous carries
    // the end of the chain into the next round.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        setTabOrder(previous, cards.at(i));
        setTabOrder(cards.at(i), removes.at(i));
        previous = removes.at(i);
    }
}

} // namespace kelmor
