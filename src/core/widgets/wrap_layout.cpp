/*
 * Places items from left to right at their hinted width and opens a new row when the next one
 * would pass the right edge. One routine, arrange, both measures and places: heightForWidth runs
 * it without touching the items, setGeometry runs it with the real rectangle, so the height
 * reported and the rows laid out follow the same rules. Items that report themselves empty take
 * neither room nor spacing.
 */
#include "core/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace kelmor {

WrapLayout::WrapLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items; takeAt answers null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // One row of everything.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // Spacing counts from the second shown item on: widths 40 and 50 with spacing 8 give 98.
        width += size.width() + (shown++ > 0 ? spacing() : 0);
        height = std::max(height, size.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

namespace {

// An item's height at `width`: by its height for that width where it has one (a label that
// takes a second line in a narrow row).
int wrappedItemHeight(const QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

int WrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem *>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = std::min(item->sizeHint().width(), area.width());
        const int needed = rows.last().isEmpty() ? width : rowWidth + spacing() + width;
        // A row's first item is taken whatever its width. In a width of 100 with spacing 8, items
        // of 40 and 50 fill 98; one of 30 would need 136 and opens the next row.
        if (!rows.last().isEmpty() && needed > area.width()) {
            rows.append(QList<QLayoutItem *>());
            rowWidth = width;
        } else {
            rowWidth = needed;
        }
        rows.last().append(item);
    }
    int y = area.top();
    bool first = true;
    for (const QList<QLayoutItem *> &row : std::as_const(rows)) {
        if (row.isEmpty())
            continue;
        if (!first)
            y += spacing();
        first = false;
        int rowHeight = 0;
        for (QLayoutItem *item : row)
            rowHeight = std::max(rowHeight, wrappedItemHeight(item, std::min(item->sizeHint().width(), area.width())));
        int x = area.left();
        for (QLayoutItem *item : row) {
            const int width = std::min(item->sizeHint().width(), area.width());
            const int height = wrappedItemHeight(item, width);
            // Centres the item in its row: one 20 high in a row 30 high starts 5 below the row's
            // top.
            if (apply)
                item->setGeometry(QRect(x, y + (rowHeight - height) / 2, width, height));
            x += width + spacing();
        }
        y += rowHeight;
    }
    const QMargins m = contentsMargins();
    // The margins taken off at the start are added back; with nothing to show, they are the whole
    // height.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace kelmor
