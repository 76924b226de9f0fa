/*
 * Runs a callback when the screen around a widget is taken off its router. The watch is a child of
 * the widget, filters the events of the parents up to the router's page and listens to that
 * router's widgetRemoved signal. A ParentChange on this chain rebuilds both.
 */
#include "core/routing/router_leave.h"

#include "core/routing/router.h"

#include <QEvent>
#include <QList>
#include <QPointer>

namespace kelmor {

namespace {

// Follows the chain of parents from the widget up to the router, so that it notices
// when the widget or one of its parents is put somewhere else.
class RouterLeaveWatch : public QObject {
public:
    RouterLeaveWatch(QWidget *widget, std::function<void()> left)
        : QObject(widget), m_widget(widget), m_left(std::move(left))
    {
        attach();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            attach();
        return QObject::eventFilter(watched, event);
    }

private:
    void attach()
    {
        // Drop the old chain and connection first, so that a former parent or router can no longer
        // trigger the callback.
        for (const QPointer<QWidget> &watched : std::as_const(m_chain))
            if (watched)
                watched->removeEventFilter(this);
        m_chain.clear();
        disconnect(m_removal);
        for (QWidget *page = m_widget; page; page = page->parentWidget()) {
            page->installEventFilter(this);
            m_chain.append(page);
            auto *router = qobject_cast<Router *>(page->parentWidget());
            if (!router)
                continue;
            const QPointer<QWidget> screen(page);
            m_removal = connect(router, &QStackedWidget::widgetRemoved, this, [this, router, screen] {
                // The signal also comes for other pages. A removed page keeps the router as its
                // parent but has no index, which tells it from one moved elsewhere.
                if (m_done || !screen || screen->parentWidget() != router || router->indexOf(screen) >= 0)
                    return;
                // Set before the call, so a removal caused by the callback cannot run it again.
                m_done = true;
                m_left();
            });
            return;
        }
    }

    QWidget *m_widget;
    std::function<void()> m_left;
    QList<QPointer<QWidget>> m_chain;
    QMetaObject::Connection m_removal;
    bool m_done = false;
};

} // namespace

void onLeavingRouter(QWidget *widget, std::function<void()> left)
{
    new RouterLeaveWatch(widget, std::move(left));
}

} // namespace kelmor
