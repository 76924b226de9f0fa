#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace kelmor {

// One data row of a sheet, sparse and packed: only its non-empty texts, each with the
// index of its column in the sheet's column list, in column order. A cell far to the
// right or under no header costs nothing. For every cell the row holds its column (one
// UTF-16 unit), its length (two units) and its text, one after the other, in a block of
// storage it shares with the rows built beside it (see SheetRowBuilder): a sheet of many
// small rows costs one allocation per block, not one per row. The block is freed with
// the last row in it.
class SheetRow {
public:
    SheetRow() = default;

    // The row of dense `cells` (position = column index); empty texts are left out.
    static SheetRow fromCells(const QStringList &cells);

    // The text of `column`; "" when the row holds none.
    QString value(qsizetype column) const;
    bool isEmpty() const { return m_data.isEmpty(); }
    // The dense texts of the first `count` columns, "" where the row holds none.
    QStringList cells(qsizetype count) const;
    // Calls `visit(column, text)` for every cell the row holds, in column order, until it
    // returns false; the views hold as long as the row.
    template <typename Fn>
    void forEachCell(Fn visit) const
    {
        const QStringView data = m_data;
        qsizetype at = 0;
        while (at + kCellHead <= data.size()) {
            const int column = data[at].unicode();
            const qsizetype length = qsizetype(data[at + 1].unicode()) << 16 | data[at + 2].unicode();
            if (!visit(column, data.sliced(at + kCellHead, length)))
                return;
            at += kCellHead + length;
        }
    }

    friend bool operator==(const SheetRow &a, const SheetRow &b) { return a.m_data == b.m_data; }

    static constexpr qsizetype kCellHead = 3;

private:
    friend class SheetRowBuilder;

    std::shared_ptr<const char16_t[]> m_block;
    QStringView m_data;
};

// Builds rows one after the other into shared blocks of `blockSize` UTF-16 units (a row
// longer than that gets a block of its own size).
class SheetRowBuilder {
public:
    static constexpr qsizetype kDefaultBlockSize = 1 << 15;

    explicit SheetRowBuilder(qsizetype blockSize = kDefaultBlockSize) : m_blockSize(blockSize) {}

    // Starts a row that will hold `cells` cells of `textSize` characters in all.
    void start(qsizetype textSize, qsizetype cells);
    // Sets the text of `column`, which must lie past every column set in this row; an
    // empty text is not kept. The row must have room for it (see `start`).
    void append(int column, QStringView text);
    // The row built since `start`; an empty row holds no storage.
    SheetRow finish();

private:
    qsizetype m_blockSize;
    std::shared_ptr<char16_t[]> m_block;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    qsizetype m_rowBegin = 0;
    qsizetype m_rowLimit = 0;
};

} // namespace kelmor

// Moved as bytes when a list of rows grows (a shared_ptr and a view: no pointer into
// the row itself).
Q_DECLARE_TYPEINFO(kelmor::SheetRow, Q_RELOCATABLE_TYPE);
