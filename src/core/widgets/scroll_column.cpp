#include "core/widgets/scroll_column.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace kelmor {

QScrollArea *centredScrollColumn(QWidget *column, int maxWidth, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget(scroll);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    column->setMaximumWidth(maxWidth);
    layout->addWidget(column);
    scroll->setWidget(holder);
    return scroll;
}

} // namespace kelmor
