#pragma once

#include "core/pdf/pdf_block.h"

#include <QList>

namespace kelmor::pdf {

// A column of a table: a fixed width, or a weight that shares what the fixed columns
// leave in proportion to the other weights. A fixed column that `fitsContent` widens to
// its widest cell's content on one line (never beyond the table): a narrow column of
// numbers whose numbers must not wrap.
struct TableColumn {
    qreal fixed = 0;
    qreal weight = 0;
    bool fitsContent = false;

    static TableColumn fixedWidth(qreal width) { return {width, 0}; }
    static TableColumn weighted(qreal weight) { return {0, weight}; }
    static TableColumn atLeast(qreal width) { return {width, 0, true}; }
};

struct TableCell {
    BlockPtr content;
    QMarginsF inset;
    // Covers the cell's own height, or the whole row's with `fillRow`.
    std::optional<QColor> fill;
    bool fillRow = false;
    // The cell is at least this high, inset included.
    qreal minHeight = 0;
    // Where the content stands in a cell that its minimum height makes taller.
    VAlign vAlign = VAlign::Top;
    // Where content narrower than the cell stands.
    HAlign hAlign = HAlign::Left;
};

struct TableRow {
    QList<TableCell> cells;
    // Covers the whole row.
    std::optional<QColor> fill;
};

// Outer frame and all lines between rows and columns; width 0 draws none.
struct TableBorder {
    qreal width = 0;
    QColor color = Qt::black;
};

// A table whose rows are as high as their highest cell. Cells keep their own heights and
// stand at the top of their row. In a page flow the table breaks between rows; a row
// that is taller than a whole page is split across pages between the lines of its cells.
class TableBlock : public Block {
public:
    TableBlock(QList<TableColumn> columns, QList<TableRow> rows, TableBorder border = {});

    const QList<TableRow> &rows() const { return m_rows; }

    qreal height(LayoutContext &context, qreal width) override;
    qreal naturalWidth(LayoutContext &) override { return kUnbounded; }
    void paint(PaintContext &context, const QRectF &rect) override;
    std::optional<Split> split(LayoutContext &context, qreal width, qreal available, SplitMode mode) override;

    // The widths of the columns as declared, without widening any to its content.
    QList<qreal> columnWidths(qreal width) const;
    // The widths as laid out: columns that fit their content widened to it.
    QList<qreal> columnWidths(LayoutContext &context, qreal width);
    QList<qreal> rowHeights(LayoutContext &context, qreal width);

private:
    // The columns with every widened one turned into a fixed column of its laid-out
    // width, so that the parts of a split table keep the widths of the whole.
    QList<TableColumn> laidOutColumns(LayoutContext &context, qreal width) const;

    qreal cellHeight(LayoutContext &context, const TableCell &cell, qreal columnWidth);
    std::optional<QPair<TableRow, TableRow>> splitRow(LayoutContext &context, const TableRow &row,
                                                      const QList<qreal> &widths, qreal available);

    QList<TableColumn> m_columns;
    QList<TableRow> m_rows;
    TableBorder m_border;
};

} // namespace kelmor::pdf
