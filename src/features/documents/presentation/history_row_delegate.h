#pragma once

#include "core/widgets/list_card_painting.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace kelmor {

class DocumentHistoryModel;

// Paints a row of the document history (DocumentHistoryModel) as a list card: the type's
// accent bar and icon tile, the number over the subtitle, each on one line, and the status
// chip with the agreement chip under it at the end. The number and the chips are never
// cut: when they do not fit side by side, the chips go under the texts (side by side, or
// one under the other) and the row grows; the subtitle takes what is left and elides.
// Painted, not built from widgets, so ten thousand rows cost no more than the ones on
// screen.
class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Card height plus the gap of 8 to the next row, with the chips beside the texts.
    static constexpr int kRowHeight = 78;
    static constexpr int kSideMargin = 16;

    // Where a row's parts go and what they show, as painted.
    struct RowLayout {
        ListCardPainting::Texts texts;
        bool chipsBelow = false;
        QString statusText;
        QRect statusChip;
        std::optional<QString> agreementText;
        QRect agreementChip; // empty without an agreement
    };

    // The widths a row's parts need whole, as measured: the status pill's, the agreement
    // pill's (0 without one) and the number's, and the pills' height.
    struct Widths {
        int status = 0;
        int agreement = 0;
        int number = 0;
        int pillHeight = 0;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // The id of the document the wide layout shows; its card is outlined.
    void setSelectedId(const QString &id) { m_selectedId = id; }

    // The parts of the row at `index` in `rowRect` (its height: the row's sizeHint there).
    static RowLayout layoutRow(const QRect &rowRect, const QFont &font, const QModelIndex &index);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Loaded rows that differ in nothing their height depends on but their numbers' widths,
    // with the heights that leaves them at the width last asked.
    struct RowGroup {
        Widths widths; // the number's width aside
        bool withSubtitle = false;
        int heightsWidth = -1;
        int textWidth = 0;     // the room right of the icon tile there
        int stackedHeight = 0; // with the chips under the texts there
    };
    // A loaded row: its group and its number's width.
    struct LoadedRow {
        qsizetype group = 0;
        int numberWidth = 0;
    };

    QPixmap typeIcon(int type, const QColor &color, qreal dpr) const;
    // Drops what was measured in another font or language.
    void keepCachesFor(const QFont &font) const;
    // Groups the loaded rows of `rows` unless done since their items were last replaced.
    void groupLoadedRows(const DocumentHistoryModel &rows, const QFont &font) const;
    // A row of `group` with a number `numberWidth` wide, in a list `width` wide.
    int heightOf(RowGroup &group, int numberWidth, const QFont &font, int width) const;

    QString m_selectedId;
    mutable QHash<QString, QPixmap> m_icons;
    // By a row's stored values (number, status, agreement), for the font and language
    // below: the widths its number and chips need, so that a reload measures only the rows
    // it has not measured before.
    mutable QHash<QString, Widths> m_widths;
    mutable QFont m_cacheFont;
    mutable QString m_cacheLocale;
    // The loaded rows of the model below, by their place among the loaded ones, as of its
    // items' revision below, for the font and language above: a row's height is then a
    // comparison of its number's width, whatever the filters keep.
    mutable QList<RowGroup> m_groups;
    mutable QList<LoadedRow> m_loadedRows;
    mutable const DocumentHistoryModel *m_groupsModel = nullptr;
    mutable int m_groupsRevision = -1;
};

} // namespace kelmor
