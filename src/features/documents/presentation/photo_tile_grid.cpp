/*
 * Arranges square tiles in rows without a layout object. Width alone decides the arrangement:
 * columnsFor gives the count and tileSideFor shares out what the gaps leave. Both heightForWidth
 * and place use these two, so the height reported to the parent layout matches where the tiles end
 * up.
 */
#include "features/documents/presentation/photo_tile_grid.h"

#include "features/documents/presentation/photo_tile.h"

#include <QResizeEvent>

#include <cmath>

namespace kelmor {

PhotoTileGrid::PhotoTileGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photoTileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PhotoTileGrid::setTiles(QList<PhotoTile *> tiles)
{
    // The old tiles are deleted at once, so the new list must not contain any of them.
    qDeleteAll(m_tiles);
    m_tiles = std::move(tiles);
    // Reparented tiles join the end of the window's focus chain; Tab must reach them
    // where the grid stands, before whatever follows it on the screen.
    QWidget *previous = focusableBefore();
    for (PhotoTile *tile : std::as_const(m_tiles)) {
        tile->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        if (previous)
            setTabOrder(previous, tile);
        previous = tile;
    }
    place();
    updateGeometry();
}

QWidget *PhotoTileGrid::focusableBefore() const
{
    // The focus chain is a ring, so coming back to the grid means nothing was found. The grid's
    // own descendants are skipped, as a tile cannot be its own predecessor.
    for (QWidget *widget = previousInFocusChain(); widget && widget != this; widget = widget->previousInFocusChain()) {
        if (widget->focusPolicy() != Qt::NoFocus && !isAncestorOf(widget))
            return widget;
    }
    return nullptr;
}

int PhotoTileGrid::columnsFor(int width)
{
    // The fewest columns that keep every tile within the largest side.
    return std::max(1, int(std::ceil(double(width + kSpacing) / double(kMaxTileSide + kSpacing))));
}

int PhotoTileGrid::tileSideFor(int width)
{
    const int columns = columnsFor(width);
    // A width of 500 gives ceil(512 / 172) = 3 columns and a side of (500 - 24) / 3 = 158; the
    // remainder stays free on the right.
    return std::max(1, (width - (columns - 1) * kSpacing) / columns);
}

int PhotoTileGrid::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up: 7 tiles in 3 columns make 3 rows.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    return rows * tileSideFor(width) + (rows - 1) * kSpacing;
}

QSize PhotoTileGrid::sizeHint() const
{
    const int width = std::max(this->width(), kMaxTileSide);
    return {width, heightForWidth(width)};
}

QSize PhotoTileGrid::minimumSizeHint() const
{
    return {kMaxTileSide / 2, heightForWidth(std::max(width(), kMaxTileSide / 2))};
}

void PhotoTileGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
    // Height depends on width only, so a change of height alone asks for no new layout.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}

void PhotoTileGrid::place()
{
    const int columns = columnsFor(width());
    const int side = tileSideFor(width());
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        m_tiles.at(i)->setGeometry(column * (side + kSpacing), row * (side + kSpacing), side, side);
    }
}

} // namespace kelmor
