#pragma once

#include "core/widgets/list_card_painting.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace kelmor {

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

    using QStyledItemDelegate::QStyledItemDelegate;

    // The id of the document the wide layout shows; its card is outlined.
    void setSelectedId(const QString &id) { m_selectedId = id; }

    // The parts of the row at `index` in `rowRect` (its height: the row's sizeHint there).
    static RowLayout layoutRow(const QRect &rowRect, const QFont &font, const QModelIndex &index);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap typeIcon(int type, const QColor &color, qreal dpr) const;

    QString m_selectedId;
    mutable QHash<QString, QPixmap> m_icons;
    // By a row's stored values (number, status, agreement, whether it has a subtitle), for
    // the font and language below: the widths its number and chips need, and its height at
    // the width below. Laying out ten thousand rows (every search keystroke) then measures
    // nothing it has measured before.
    mutable QHash<QString, QList<int>> m_widths;
    mutable QHash<QString, int> m_heights;
    mutable QFont m_cacheFont;
    mutable QString m_cacheLocale;
    mutable int m_heightsWidth = -1;
};

} // namespace kelmor
