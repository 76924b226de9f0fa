#pragma once

#include <QLayout>
#include <QSize>

class QBoxLayout;

namespace kelmor {

// Where the trailing parts of a row go (a card's status chips, a banner's note) so that the
// lead keeps the width it needs (the text that tells the row apart, shown whole) and every
// trailing part its whole width: beside the lead, one part under another; else on lines of
// their own under the lead, side by side, or one under another when even the row of them
// is wider than the line.
enum class TrailingPlace { Beside, BelowInRow, BelowInColumn };

// `columnWidth`: the trailing parts one under another; `rowWidth`: side by side.
TrailingPlace placeTrailing(int width, int leadNeed, int columnWidth, int rowWidth, int spacing);

// Two items on one line, a lead and a trailing one, placed by placeTrailing: the lead's
// need is its minimum width. Beside, the lead takes the room the trailing item leaves and
// the trailing item keeps its whole width at the end; both are centred in the height.
// Under the lead, the trailing item starts at the line's start. The trailing item keeps
// its size hint. A trailing widget whose own layout is a box lays its parts one under
// another beside the lead and side by side under it (as far apart as the lead and the
// trailing item), as placeTrailing says.
class TrailingWrapLayout : public QLayout {
public:
    // `spacing` between the lead and the trailing item beside it, `lineSpacing` between
    // them one under the other.
    explicit TrailingWrapLayout(QWidget *parent = nullptr, int spacing = 8, int lineSpacing = 8);
    ~TrailingWrapLayout() override;

    // The first item added is the lead, the second the trailing one; no more are taken.
    void addItem(QLayoutItem *item) override;
    // A layout as an item (the lead's lines), owned by this one.
    void addLayout(QLayout *layout);
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    // Where the trailing item goes at a width of the layout.
    TrailingPlace placeFor(int width) const;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct TrailingForms {
        QSize column;
        QSize row;
    };

    bool hasTrailing() const;
    QBoxLayout *trailingBox() const;
    TrailingForms trailingForms() const;
    QSize trailingSize(TrailingPlace place) const;
    // The box's own spacing, also while it stands as a row.
    int columnSpacing(const QBoxLayout *box) const;
    int leadHeight(int width) const;
    void placeItems(TrailingPlace place, const QRect &area, QSize trailing);

    int m_lineSpacing;
    int m_columnSpacing = 0;
    QLayoutItem *m_lead = nullptr;
    QLayoutItem *m_trailing = nullptr;
};

} // namespace kelmor
