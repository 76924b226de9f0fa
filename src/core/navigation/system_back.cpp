/*
 * Offers a back request to the page's descendants in turn until one takes it.
 */
#include "core/navigation/system_back.h"

#include <QMetaObject>
#include <QWidget>

namespace kelmor {

bool dispatchSystemBack(QWidget *page)
{
    if (!page)
        return false;
    const auto widgets = page->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->property(kInterceptsSystemBackProperty).toBool() || !widget->isVisibleTo(page))
            continue;
        // A claiming widget without the slot makes this false, and the search goes on.
        if (QMetaObject::invokeMethod(widget, "handleSystemBack"))
            return true;
    }
    return false;
}

} // namespace kelmor
