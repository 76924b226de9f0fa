#include "core/widgets/scroll_column.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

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

void scrollIntoView(QWidget *widget, QRect rect)
{
    QTimer::singleShot(0, widget, [shown = QPointer<QWidget>(widget), rect] {
        if (!shown)
            return;
        for (QWidget *parent = shown->parentWidget(); parent; parent = parent->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(parent);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(shown))
                continue;
            const QRect wanted = rect.isEmpty() ? shown->rect() : rect;
            const QPoint centre = shown->mapTo(area->widget(), wanted.center());
            area->ensureVisible(centre.x(), centre.y(), wanted.width() / 2 + 1, wanted.height() / 2 + 1);
            return;
        }
    });
}

} // namespace kelmor
