/*
 * Lays out a lead and a trailing item, beside each other or one under the other, by the width at
 * hand. The height query and the actual placing both ask the same function for the place, so the
 * height reserved fits the form drawn. That choice rests on sizes worked out from the trailing
 * parts, not on how their box stands at the moment. Placing may turn the box, and then its column
 * spacing is remembered here for the way back.
 */
#include "core/widgets/trailing_wrap_layout.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kelmor {

namespace {

// The lead centred in the height, an odd pixel above it, as stretches above and below
// would place it.
int leadOffset(int room, int height)
{
    return (room - height + 1) / 2;
}

} // namespace

// At width 300 with spacing 8 and a column of 100, a lead needing 180 fits beside it (288). One
// needing 200 does not (308); then a row of 210 goes below as a row, and a row of 320 as a column.
TrailingPlace placeTrailing(int width, int leadNeed, int columnWidth, int rowWidth, int spacing)
{
    if (leadNeed + spacing + columnWidth <= width)
        return TrailingPlace::Beside;
    return rowWidth <= width ? TrailingPlace::BelowInRow : TrailingPlace::BelowInColumn;
}

TrailingWrapLayout::TrailingWrapLayout(QWidget *parent, int spacing, int lineSpacing)
    : QLayout(parent), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

// The layout owns its items, and the base class does not delete them. An item handed out by takeAt
// has left a null pointer here, so it is not deleted twice.
TrailingWrapLayout::~TrailingWrapLayout()
{
    delete m_lead;
    delete m_trailing;
}

void TrailingWrapLayout::addItem(QLayoutItem *item)
{
    if (!m_lead)
        m_lead = item;
    else if (!m_trailing)
        m_trailing = item;
    else
        qWarning("TrailingWrapLayout takes two items");
    invalidate();
}

void TrailingWrapLayout::addLayout(QLayout *layout)
{
    // Makes this layout the parent first, so that the inner layout's widgets get the right parent
    // widget.
    addChildLayout(layout);
    addItem(layout);
}

int TrailingWrapLayout::count() const
{
    return (m_lead ? 1 : 0) + (m_trailing ? 1 : 0);
}

// Indexes stay without a gap: when only the trailing item is left it answers to index 0, since Qt
// walks the items from 0 until it gets null.
QLayoutItem *TrailingWrapLayout::itemAt(int index) const
{
    if (index == 0)
        return m_lead ? m_lead : m_trailing;
    if (index == 1 && m_lead)
        return m_trailing;
    return nullptr;
}

// The caller becomes the owner of the returned item. An index out of range gives null and changes
// nothing.
QLayoutItem *TrailingWrapLayout::takeAt(int index)
{
    QLayoutItem *item = itemAt(index);
    if (item == m_lead)
        m_lead = nullptr;
    else if (item == m_trailing)
        m_trailing = nullptr;
    if (item)
        invalidate();
    return item;
}

// A hidden widget makes its item empty, so a hidden trailing part takes neither room nor spacing.
bool TrailingWrapLayout::hasTrailing() const
{
    return m_trailing && !m_trailing->isEmpty();
}

QBoxLayout *TrailingWrapLayout::trailingBox() const
{
    QWidget *widget = m_trailing ? m_trailing->widget() : nullptr;
    return widget ? qobject_cast<QBoxLayout *>(widget->layout()) : nullptr;
}

// Needs a trailing item, so callers check hasTrailing first. Parts of 60x20 and 80x24 with a
// column spacing of 4 and a layout spacing of 8 give a column of 80x48 and a row of 148x24, before
// the box's margins are added to both.
TrailingWrapLayout::TrailingForms TrailingWrapLayout::trailingForms() const
{
    QBoxLayout *box = trailingBox();
    if (!box) {
        const QSize hint = m_trailing->sizeHint();
        return {hint, hint};
    }
    // Both forms from the parts themselves, whatever the box's direction is now: the choice
    // must not depend on the form it chose last.
    QSize column(0, 0);
    QSize row(0, 0);
    int parts = 0;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem *part = box->itemAt(i);
        if (part->isEmpty())
            continue;
        const QSize hint = part->sizeHint();
        const bool first = parts++ == 0;
        column = {std::max(column.width(), hint.width()),
                  column.height() + (first ? 0 : columnSpacing(box)) + hint.height()};
        row = {row.width() + (first ? 0 : spacing()) + hint.width(), std::max(row.height(), hint.height())};
    }
    const QMargins m = box->contentsMargins();
    const QSize margins(m.left() + m.right(), m.top() + m.bottom());
    return {column + margins, row + margins};
}

int TrailingWrapLayout::columnSpacing(const QBoxLayout *box) const
{
    // While the box stands as a row its own spacing has been overwritten with the layout's, so the
    // value saved by setGeometry is used.
    return box->direction() == QBoxLayout::LeftToRight ? m_columnSpacing : box->spacing();
}

QSize TrailingWrapLayout::trailingSize(TrailingPlace place) const
{
    const TrailingForms forms = trailingForms();
    return place == TrailingPlace::BelowInRow ? forms.row : forms.column;
}

// Takes the outer width, margins included, and removes them itself; callers must not pass the
// inner width.
TrailingPlace TrailingWrapLayout::placeFor(int width) const
{
    if (!m_lead || !hasTrailing())
        return TrailingPlace::Beside;
    const QMargins m = contentsMargins();
    const TrailingForms forms = trailingForms();
    return placeTrailing(width - m.left() - m.right(), m_lead->minimumSize().width(), forms.column.width(),
                         forms.row.width(), spacing());
}

int TrailingWrapLayout::leadHeight(int width) const
{
    if (!m_lead || m_lead->isEmpty())
        return 0;
    // Wrapped text gets taller as it gets narrower, so the height must be asked for the width the
    // lead will really have.
    return m_lead->hasHeightForWidth() ? m_lead->heightForWidth(width) : m_lead->sizeHint().height();
}

int TrailingWrapLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    int height = leadHeight(inner);
    if (hasTrailing()) {
        const TrailingPlace place = placeFor(width);
        const QSize trailing = trailingSize(place);
        // Beside, the lead is measured again at what is left: an inner width of 300 less 8 and a
        // trailing 100 leaves 192. Below, it keeps the full width.
        if (place == TrailingPlace::Beside)
            height = std::max(leadHeight(inner - spacing() - trailing.width()), trailing.height());
        else
            height += m_lineSpacing + trailing.height();
    }
    return height + m.top() + m.bottom();
}

// Prefers the form beside the lead, with the trailing parts as a column.
QSize TrailingWrapLayout::sizeHint() const
{
    QSize size = m_lead && !m_lead->isEmpty() ? m_lead->sizeHint() : QSize(0, 0);
    if (hasTrailing()) {
        const QSize trailing = trailingSize(TrailingPlace::Beside);
        size = {size.width() + spacing() + trailing.width(), std::max(size.height(), trailing.height())};
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TrailingWrapLayout::minimumSize() const
{
    QSize size = m_lead && !m_lead->isEmpty() ? m_lead->minimumSize() : QSize(0, 0);
    // Takes the larger of the two widths, not their sum: a sum would keep the layout from ever
    // getting narrow enough to move the trailing item below.
    if (hasTrailing())
        size = size.expandedTo(m_trailing->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TrailingWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    if (!hasTrailing()) {
        if (m_lead) {
            const int height = std::min(leadHeight(area.width()), area.height());
            m_lead->setGeometry(
                QRect(area.left(), area.top() + leadOffset(area.height(), height), area.width(), height));
        }
        return;
    }
    // Passes the full width, just as heightForWidth does, so both arrive at the same place.
    const TrailingPlace place = placeFor(rect.width());
    QBoxLayout *box = trailingBox();
    const QBoxLayout::Direction direction =
        place == TrailingPlace::BelowInRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    const bool turned = box && box->direction() != direction;
    // The box is touched only when its direction changes, as each change invalidates its layout.
    // Its column spacing must be saved before the next line overwrites it.
    if (turned) {
        // Side by side, the parts stand as far apart as the lead and the trailing item.
        if (direction == QBoxLayout::LeftToRight)
            m_columnSpacing = box->spacing();
        // Must run before the direction is set, because columnSpacing reads the present direction
        // to know which value holds.
        box->setSpacing(direction == QBoxLayout::LeftToRight ? spacing() : columnSpacing(box));
        box->setDirection(direction);
    }
    const QSize wanted = trailingSize(place);
    // The width is cut to the area when even the column is wider than the line; the height is left
    // as wanted.
    const QSize trailing(std::min(wanted.width(), area.width()), wanted.height());
    placeItems(place, area, trailing);
    // The parts stand the new way now, not after the next turn of the event loop.
    if (turned)
        box->activate();
}

void TrailingWrapLayout::placeItems(TrailingPlace place, const QRect &area, QSize trailing)
{
    if (place == TrailingPlace::Beside) {
        const int leadWidth = std::max(0, area.width() - spacing() - trailing.width());
        const int leadH = std::min(leadHeight(leadWidth), area.height());
        if (m_lead)
            m_lead->setGeometry(QRect(area.left(), area.top() + leadOffset(area.height(), leadH), leadWidth, leadH));
        // QRect::right() is left + width - 1, hence the 1: an area from 0 of width 300 puts a
        // trailing width of 100 at x = 200.
        m_trailing->setGeometry(QRect(area.right() + 1 - trailing.width(),
                                      area.top() + (area.height() - trailing.height()) / 2, trailing.width(),
                                      trailing.height()));
        return;
    }
    // Lead and trailing item one under the other, the pair centred in the height.
    const int leadH = leadHeight(area.width());
    // In a height of 100, a lead of 40, a gap of 8 and a trailing 20 leave 32, so the pair starts
    // 16 down. When the area is too low the pair starts at its top and runs over at the bottom.
    const int top = area.top() + std::max(0, (area.height() - leadH - m_lineSpacing - trailing.height()) / 2);
    if (m_lead)
        m_lead->setGeometry(QRect(area.left(), top, area.width(), leadH));
    m_trailing->setGeometry(QRect(area.left(), top + leadH + m_lineSpacing, trailing.width(), trailing.height()));
}

} // namespace kelmor
