/*
 * Builds a scroll area around a column of limited width and swaps the widgets at the column's top.
 * The returned struct holds plain pointers; the widgets belong to their Qt parents, with the
 * scroll area under `parent`.
 */
#include "features/documents/presentation/widgets/overview_column.h"

#include "core/layout/layout_size.h"
#include "features/documents/presentation/widgets/block_card_list.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

namespace kelmor {

OverviewColumn makeOverviewColumn(QWidget *parent, const QString &scrollName, const QMargins &margins)
{
    OverviewColumn made;
    auto *content = new QWidget;
    made.column = new QWidget(content);
    made.column->setMaximumWidth(kContentMaxWidth);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(margins);
    outer->addWidget(made.column);
    made.layout = new QVBoxLayout(made.column);
    made.layout->setContentsMargins(0, 0, 0, 0);
    made.layout->setSpacing(10);
    made.cards = new BlockCardList(made.column);
    made.layout->addWidget(made.cards);
    // The stretch takes the spare height, so the cards keep to the top.
    made.layout->addStretch();

    made.scroll = new QScrollArea(parent);
    made.scroll->setObjectName(scrollName);
    made.scroll->setWidgetResizable(true);
    made.scroll->setFrameShape(QFrame::NoFrame);
    made.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made.scroll->setWidget(content);
    return made;
}

// Needs new widgets at each call, because one passed again would be deleted with the old ones.
void OverviewColumn::replaceTop(const QList<QWidget *> &widgets)
{
    for (QWidget *old : std::as_const(top)) {
        layout->removeWidget(old);
        // Deletion waits for the event loop, so a widget whose own signal led here is not
        // destroyed while still running.
        old->deleteLater();
    }
    top = widgets;
    for (qsizetype i = 0; i < widgets.size(); ++i)
        layout->insertWidget(int(i), widgets.at(i));
}

} // namespace kelmor
