#pragma once

#include <QList>
#include <QWidget>

namespace kelmor {

class PhotoTile;

// Square tiles of at most 160 logical pixels, as many per row as fit, 12 apart both
// ways. It takes the height of all its rows and never scrolls itself: the screen around
// it does.
class PhotoTileGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxTileSide = 160;
    static constexpr int kSpacing = 12;

    explicit PhotoTileGrid(QWidget *parent = nullptr);

    // The grid takes ownership; the old tiles go.
    void setTiles(QList<PhotoTile *> tiles);
    const QList<PhotoTile *> &tiles() const { return m_tiles; }

    static int columnsFor(int width);
    static int tileSideFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    // The widget Tab reaches just before the grid; none when nothing before it takes focus.
    QWidget *focusableBefore() const;

    QList<PhotoTile *> m_tiles;
};

} // namespace kelmor
