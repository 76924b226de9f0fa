/*
 * Classifies a widget by the width of its whole window, not its own; a null widget counts as
 * expanded.
 */
#include "core/layout/layout_size.h"

#include <QWidget>

namespace kelmor {

LayoutSize layoutSizeOf(const QWidget *widget)
{
    if (!widget)
        return LayoutSize::Expanded;
    return layoutSizeForWidth(widget->window()->width());
}

bool useSideNavigation(const QWidget *widget)
{
    return layoutSizeOf(widget) != LayoutSize::Compact;
}

} // namespace kelmor
