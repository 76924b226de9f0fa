#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace kelmor {

// Paints a row of a directory list (DirectoryListModel) as a list card in the primary
// accent: the table's icon tile, the title over the subtitle, and at the end a pencil,
// or in selection mode a check box showing whether the row is selected.
class DirectoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Card height plus the gap of 8 to the next row.
    static constexpr int kRowHeight = 78;
    static constexpr int kSideMargin = 16;

    DirectoryRowDelegate(QString table, QObject *parent = nullptr);

    void setSelectionMode(bool on) { m_selectionMode = on; }
    bool selectionMode() const { return m_selectionMode; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    enum class Glyph { Table, Pencil, Checked, Unchecked };
    QPixmap glyph(Glyph which, const QColor &color, qreal dpr) const;

    QString m_table;
    bool m_selectionMode = false;
    mutable QHash<QString, QPixmap> m_icons;
};

} // namespace kelmor
