#include "core/widgets/scroll_column.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>

namespace kelmor {

namespace {

// A scroll area that fits its column to the viewport once per resize of the column. Qt's
// own fits the column again on every resize of it, also on the one its fitting made: when
// the column's least size or height for width moves with the width it is given (cards whose
// trailing parts go under their texts in a narrow window), the fitting and the
// scroll bar's coming and going resized it back and forth without end, and the stack ran
// out (a window narrowed at once from 1400 to 400 px on the dashboard). A later layout pass
// fits it again.
class ColumnScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != widget() || event->type() != QEvent::Resize)
            return QScrollArea::eventFilter(watched, event);
        if (m_fitting)
            return false;
        const QScopedValueRollback<bool> fitting(m_fitting, true);
        return QScrollArea::eventFilter(watched, event);
    }

private:
    bool m_fitting = false;
};

} // namespace

QScrollArea *centredScrollColumn(QWidget *column, int maxWidth, QWidget *parent)
{
    auto *scroll = new ColumnScrollArea(parent);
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
