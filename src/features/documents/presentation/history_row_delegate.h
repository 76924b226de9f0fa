#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace kelmor {

// Paints a row of the document history (DocumentHistoryModel) as a list card: the type's
// accent bar and icon tile, the number over the subtitle, each on one line with an
// ellipsis, and the status chip with the agreement chip under it at the end. Painted, not
// built from widgets, so ten thousand rows cost no more than the ones on screen.
class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Card height plus the gap of 8 to the next row.
    static constexpr int kRowHeight = 78;
    static constexpr int kSideMargin = 16;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The id of the document the wide layout shows; its card is outlined.
    void setSelectedId(const QString &id) { m_selectedId = id; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPixmap typeIcon(int type, const QColor &color, qreal dpr) const;

    QString m_selectedId;
    mutable QHash<QString, QPixmap> m_icons;
};

} // namespace kelmor
