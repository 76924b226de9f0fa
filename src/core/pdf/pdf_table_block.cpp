/*
 * Lays out, paints and splits a grid of blocks. Each pass first resolves the columns to widths,
 * then measures every cell at its column's width, and a row takes its tallest cell. Nothing is
 * cached, so measuring, painting and splitting reach the same numbers only because they go through
 * the same helpers with the same width. Splitting builds new tables from the rows and the resolved
 * columns.
 */
#include "core/pdf/pdf_table_block.h"

#include "core/pdf/pdf_box_block.h"

#include <algorithm>

namespace kelmor::pdf {

TableBlock::TableBlock(QList<TableColumn> columns, QList<TableRow> rows, TableBorder border)
    : m_columns(std::move(columns)), m_rows(std::move(rows)), m_border(border)
{
}

namespace {

// Weighted columns share what the fixed ones leave: at width 300, a fixed 60 and weights 1 and 2
// give 60, 80 and 160.
QList<qreal> tableColumnWidths(const QList<TableColumn> &columns, qreal width)
{
    qreal fixed = 0;
    qreal weights = 0;
    for (const TableColumn &column : columns) {
        fixed += column.fixed;
        weights += column.weight;
    }
    // Fixed columns wider than the table leave the weighted ones 0 rather than a negative width;
    // the fixed ones are not shrunk.
    const qreal rest = std::max<qreal>(0, width - fixed);
    QList<qreal> widths;
    for (const TableColumn &column : columns)
        widths.append(column.weight > 0 ? rest * column.weight / weights : column.fixed);
    return widths;
}

} // namespace

QList<qreal> TableBlock::columnWidths(qreal width) const
{
    return tableColumnWidths(m_columns, width);
}

QList<TableColumn> TableBlock::laidOutColumns(LayoutContext &context, qreal width) const
{
    QList<TableColumn> columns = m_columns;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (!columns[c].fitsContent)
            continue;
        qreal widest = columns[c].fixed;
        for (const TableRow &row : m_rows) {
            // A row may have fewer cells than the table has columns, and a cell may have no
            // content; neither widens the column.
            if (c >= row.cells.size() || !row.cells[c].content)
                continue;
            const TableCell &cell = row.cells[c];
            widest = std::max(widest, cell.content->naturalWidth(context) + cell.inset.left() + cell.inset.right());
        }
        // The cap applies to each column alone, not to their sum. A column of at least 40 whose
        // widest content is 55 with insets of 4 and 4 becomes a fixed 63, and is not measured
        // again when these columns are laid out later.
        columns[c] = TableColumn::fixedWidth(std::min(widest, width));
    }
    return columns;
}

QList<qreal> TableBlock::columnWidths(LayoutContext &context, qreal width)
{
    return tableColumnWidths(laidOutColumns(context, width), width);
}

qreal TableBlock::cellHeight(LayoutContext &context, const TableCell &cell, qreal columnWidth)
{
    qreal content = 0;
    if (cell.content) {
        const qreal inner = std::max<qreal>(0, columnWidth - cell.inset.left() - cell.inset.right());
        // Painting measures through the same fittedWidth call, so the height reserved here matches
        // what is drawn.
        content = cell.content->height(context, fittedWidth(context, *cell.content, inner));
    }
    // The minimum already includes the inset: with a minimum of 30 and insets of 5 and 5, content
    // of 12 gives 30 and content of 25 gives 35.
    return std::max(cell.minHeight, content + cell.inset.top() + cell.inset.bottom());
}

QList<qreal> TableBlock::rowHeights(LayoutContext &context, qreal width)
{
    const QList<qreal> widths = columnWidths(context, width);
    QList<qreal> heights;
    for (const TableRow &row : m_rows) {
        qreal tallest = 0;
        // Cells beyond the last column are ignored, here as in painting and splitting.
        for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c)
            tallest = std::max(tallest, cellHeight(context, row.cells[c], widths[c]));
        heights.append(tallest);
    }
    return heights;
}

qreal TableBlock::height(LayoutContext &context, qreal width)
{
    qreal total = 0;
    for (qreal h : rowHeights(context, width))
        total += h;
    return total;
}

// Only the position and width of the rect matter: row heights are measured again from the width,
// and the rect's height is not read.
void TableBlock::paint(PaintContext &context, const QRectF &rect)
{
    LayoutContext &layout = context.layout();
    const QList<qreal> widths = columnWidths(layout, rect.width());
    const QList<qreal> heights = rowHeights(layout, rect.width());
    qreal y = rect.top();
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const TableRow &row = m_rows[r];
        // The row's fill goes down first, so that cell fills and content land on top of it.
        if (row.fill)
            context.fillRect(QRectF(rect.left(), y, rect.width(), heights[r]), *row.fill);
        qreal x = rect.left();
        for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c) {
            const TableCell &cell = row.cells[c];
            const qreal cellH = cellHeight(layout, cell, widths[c]);
            if (cell.fill)
                context.fillRect(QRectF(x, y, widths[c], cell.fillRow ? heights[r] : cellH), *cell.fill);
            if (cell.content) {
                const QRectF inner = QRectF(x, y, widths[c], cellH).marginsRemoved(cell.inset);
                const qreal w = fittedWidth(layout, *cell.content, std::max<qreal>(0, inner.width()));
                const qreal h = cell.content->height(layout, w);
                cell.content->paint(context, QRectF(alignedX(inner.left(), inner.width(), w, cell.hAlign),
                                                    alignedY(inner.top(), inner.height(), h, cell.vAlign), w, h));
            }
            x += widths[c];
        }
        y += heights[r];
    }
    // The grid is drawn after all rows, otherwise the fill of a later row would cover half of the
    // line above it.
    if (m_border.width <= 0 || m_rows.isEmpty())
        return;
    const qreal bottom = y;
    y = rect.top();
    // One line more than there are rows, the last one closing the frame at the bottom.
    for (qsizetype r = 0; r <= m_rows.size(); ++r) {
        context.line(QPointF(rect.left(), y), QPointF(rect.right(), y), m_border.width, m_border.color);
        if (r < m_rows.size())
            y += heights[r];
    }
    qreal x = rect.left();
    for (qsizetype c = 0; c <= widths.size(); ++c) {
        context.line(QPointF(x, rect.top()), QPointF(x, bottom), m_border.width, m_border.color);
        if (c < widths.size())
            x += widths[c];
    }
}

// Cuts one row at the available height. Cells that fit go whole into the head; taller ones are
// split by their own block. One cell that cannot be cut cancels the split of the row.
std::optional<QPair<TableRow, TableRow>> TableBlock::splitRow(LayoutContext &context, const TableRow &row,
                                                              const QList<qreal> &widths, qreal available)
{
    TableRow head = row;
    TableRow tail = row;
    bool cut = false;
    for (qsizetype c = 0; c < row.cells.size() && c < widths.size(); ++c) {
        const TableCell &cell = row.cells[c];
        TableCell &headCell = head.cells[c];
        TableCell &tailCell = tail.cells[c];
        // The minimum height belonged to the whole row; kept, it could push the head past the
        // available height and stretch the tail.
        headCell.minHeight = 0;
        tailCell.minHeight = 0;
        if (cellHeight(context, cell, widths[c]) <= available) {
            // The cell stays in the tail with empty content, so the cells after it keep their
            // columns and its fill carries on.
            tailCell.content = space(0);
            continue;
        }
        if (!cell.content)
            return std::nullopt;
        const qreal inner = std::max<qreal>(0, widths[c] - cell.inset.left() - cell.inset.right());
        // Insets are repeated in both parts, so they come off the room for content: 100 available
        // with insets of 5 and 5 leaves 90.
        const qreal room = available - cell.inset.top() - cell.inset.bottom();
        if (room <= 0)
            return std::nullopt;
        std::optional<Split> parts =
            cell.content->split(context, fittedWidth(context, *cell.content, inner), room, SplitMode::Forced);
        if (!parts)
            return std::nullopt;
        headCell.content = parts->head;
        tailCell.content = parts->tail;
        cut = true;
    }
    if (!cut)
        return std::nullopt;
    return QPair<TableRow, TableRow>(head, tail);
}

std::optional<Split> TableBlock::split(LayoutContext &context, qreal width, qreal available, SplitMode mode)
{
    const QList<qreal> heights = rowHeights(context, width);
    qsizetype fitting = 0;
    qreal y = 0;
    // Takes whole rows from the top: with rows of 40, 40 and 40 and 100 available, two fit at 80
    // and the third would reach 120.
    while (fitting < heights.size() && y + heights[fitting] <= available) {
        y += heights[fitting];
        ++fitting;
    }
    // Everything fits, or the table has no rows, so there is nothing to split.
    if (fitting == m_rows.size())
        return std::nullopt;
    const QList<TableColumn> columns = laidOutColumns(context, width);
    // As soon as one row fits, the break falls between rows, even in forced mode; a row is cut
    // only when it comes first.
    if (fitting > 0) {
        return Split{std::make_shared<TableBlock>(columns, m_rows.mid(0, fitting), m_border),
                     std::make_shared<TableBlock>(columns, m_rows.mid(fitting), m_border)};
    }
    if (mode != SplitMode::Forced)
        return std::nullopt;
    std::optional<QPair<TableRow, TableRow>> parts =
        splitRow(context, m_rows.first(), tableColumnWidths(columns, width), available);
    if (!parts)
        return std::nullopt;
    // What is left of the cut row leads the second table, ahead of the untouched rows.
    QList<TableRow> rest{parts->second};
    rest.append(m_rows.mid(1));
    return Split{std::make_shared<TableBlock>(columns, QList<TableRow>{parts->first}, m_border),
                 std::make_shared<TableBlock>(columns, rest, m_border)};
}

} // namespace kelmor::pdf
