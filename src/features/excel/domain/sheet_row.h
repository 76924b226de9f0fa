#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kelmor {

// One data row of a sheet, sparse and packed: only its non-empty texts, each with the
// index of its column in the sheet's column list, in column order. A cell far to the
// right or under no header costs nothing, and the whole row is one allocation: for every
// cell its column (one UTF-16 unit), its length (two units) and its text, one after the
// other.
class SheetRow {
public:
    SheetRow() = default;

    // The row of dense `cells` (position = column index); empty texts are left out.
    static SheetRow fromCells(const QStringList &cells);

    // Room for cells of `textSize` characters in all, so that a row built by `append`
    // holds no slack.
    void reserve(qsizetype textSize, qsizetype cells) { m_data.reserve(textSize + kCellHead * cells); }
    // Sets the text of `column`, which must lie past every column set so far; an empty
    // text is not kept.
    void append(int column, QStringView text);
    // The text of `column`; "" when the row holds none.
    QString value(qsizetype column) const;
    bool isEmpty() const { return m_data.isEmpty(); }
    // The dense texts of the first `count` columns, "" where the row holds none.
    QStringList cells(qsizetype count) const;

    friend bool operator==(const SheetRow &a, const SheetRow &b) { return a.m_data == b.m_data; }

    static constexpr qsizetype kCellHead = 3;

private:
    // Calls `visit(column, text)` for every cell in column order until it returns false.
    template <typename Fn>
    void forEachCell(Fn visit) const;

    QString m_data;
};

} // namespace kelmor

// Moved as bytes when a list of rows grows.
Q_DECLARE_TYPEINFO(kelmor::SheetRow, Q_RELOCATABLE_TYPE);
