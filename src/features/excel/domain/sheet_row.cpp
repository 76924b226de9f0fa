#include "features/excel/domain/sheet_row.h"

#include <algorithm>

namespace kelmor {

SheetRow SheetRow::fromCells(const QStringList &cells)
{
    qsizetype textSize = 0;
    for (const QString &cell : cells)
        textSize += cell.size();
    const qsizetype size = textSize + kCellHead * cells.size();
    SheetRowBuilder builder(size);
    builder.start(textSize, cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        builder.append(int(i), cells[i]);
    return builder.finish();
}

void SheetRowBuilder::start(qsizetype textSize, qsizetype cells)
{
    const qsizetype size = textSize + SheetRow::kCellHead * cells;
    if (m_capacity - m_used < size) {
        // The rows already in the old block keep it alive; the builder lets go of it.
        m_capacity = qMax(m_blockSize, size);
        m_block = std::make_shared_for_overwrite<char16_t[]>(size_t(m_capacity));
        m_used = 0;
    }
    m_rowBegin = m_used;
    m_rowLimit = m_used + size;
}

void SheetRowBuilder::append(int column, QStringView text)
{
    Q_ASSERT(column >= 0 && column <= 0xFFFF && text.size() <= 0xFFFFFFFFll);
    if (text.isEmpty())
        return;
    Q_ASSERT(m_used + SheetRow::kCellHead + text.size() <= m_rowLimit);
    const auto length = quint32(text.size());
    char16_t *at = m_block.get() + m_used;
    at[0] = char16_t(column);
    at[1] = char16_t(length >> 16);
    at[2] = char16_t(length & 0xFFFF);
    std::copy(text.utf16(), text.utf16() + text.size(), at + SheetRow::kCellHead);
    m_used += SheetRow::kCellHead + text.size();
}

SheetRow SheetRowBuilder::finish()
{
    SheetRow row;
    if (m_used > m_rowBegin) {
        row.m_block = m_block;
        row.m_data = QStringView(m_block.get() + m_rowBegin, m_used - m_rowBegin);
    }
    m_rowBegin = m_used;
    m_rowLimit = m_used;
    return row;
}

QString SheetRow::value(qsizetype column) const
{
    QString found(QLatin1String(""));
    forEachCell([&](int at, QStringView text) {
        if (at == column)
            found = text.toString();
        return at < column;
    });
    return found;
}

QStringList SheetRow::cells(qsizetype count) const
{
    QStringList dense(count, QString(QLatin1String("")));
    forEachCell([&](int at, QStringView text) {
        if (at >= count)
            return false;
        dense[at] = text.toString();
        return true;
    });
    return dense;
}

} // namespace kelmor
