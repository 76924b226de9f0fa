/*
 * Swaps the leading widgets of a box layout for new ones; the old ones leave the layout at once
 * but are deleted later, from the event loop.
 */
#include "features/documents/presentation/widgets/column_top.h"

#include <QBoxLayout>
#include <QWidget>

namespace kelmor {

void replaceColumnTop(QBoxLayout *column, QList<QWidget *> &shown, const QList<QWidget *> &widgets)
{
    for (QWidget *old : std::as_const(shown)) {
        column->removeWidget(old);
        old->deleteLater();
    }
    shown = widgets;
    for (qsizetype i = 0; i < widgets.size(); ++i)
        column->insertWidget(int(i), widgets.at(i));
}

} // namespace kelmor
