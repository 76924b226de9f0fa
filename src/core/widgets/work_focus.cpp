#include "core/widgets/work_focus.h"

#include "core/widgets/app_list_card.h"
#include "core/widgets/tappable_frame.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace kelmor {

namespace {

// Where the focus waits while a widget is disabled for its work, kept as the widget's child.
class FocusAfterWork : public QObject {
public:
    FocusAfterWork(QWidget *focused, QWidget *holder, QWidget *parent)
        : QObject(parent), focused(focused), holder(holder)
    {
        setObjectName(kName);
    }

    static inline const QString kName = QStringLiteral("focusAfterWork");

    QPointer<QWidget> focused;
    QPointer<QWidget> holder; // null: no container takes the focus, the window holds none
};

// The nearest container around `widget` that takes the focus and does nothing on Return
// or Space (a card would open).
QWidget *focusHolder(const QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        const bool tappable = qobject_cast<QAbstractButton *>(w) || qobject_cast<TappableFrame *>(w) ||
                              qobject_cast<AppListCard *>(w);
        if (!tappable && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

} // namespace

void setEnabledDuringWork(QWidget *widget, bool enabled)
{
    // Only this file names a child so.
    auto *waiting = static_cast<FocusAfterWork *>(
        widget->findChild<QObject *>(FocusAfterWork::kName, Qt::FindDirectChildrenOnly));
    if (!enabled) {
        // The window's own focus: a question that started the work may still be active.
        QWidget *focused = widget->window()->focusWidget();
        if (!waiting && focused && (focused == widget || widget->isAncestorOf(focused))) {
            QWidget *holder = focusHolder(widget);
            new FocusAfterWork(focused, holder, widget);
            if (holder)
                holder->setFocus(Qt::OtherFocusReason);
            else
                focused->clearFocus();
        }
        widget->setEnabled(false);
        return;
    }
    widget->setEnabled(true);
    if (!waiting)
        return;
    const QWidget *now = widget->window()->focusWidget();
    QWidget *focused = waiting->focused;
    if (focused && focused->isVisible() && focused->isEnabled() && (!now || now == waiting->holder))
        focused->setFocus(Qt::OtherFocusReason);
    delete waiting;
}

} // namespace kelmor
