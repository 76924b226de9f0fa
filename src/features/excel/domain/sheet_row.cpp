#include "features/excel/domain/sheet_row.h"

namespace kelmor {

template <typename Fn>
void SheetRow::forEachCell(Fn visit) const
{
    const QStringView data(m_data);
    qsizetype at = 0;
    while (at + kCellHead <= data.size()) {
        const int column = data[at].unicode();
        const qsizetype length = qsizetype(data[at + 1].unicode()) << 16 | data[at + 2].unicode();
        if (!visit(column, data.sliced(at + kCellHead, length)))
            return;
        at += kCellHead + length;
    }
}

SheetRow SheetRow::fromCells(const QStringList &cells)
{
    SheetRow row;
    qsizetype textSize = 0;
    for (const QString &cell : cells)
        textSize += cell.size();
    row.reserve(textSize, cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        row.append(int(i), cells[i]);
    return row;
}

void SheetRow::append(int column, QStringView text)
{
    Q_ASSERT(column >= 0 && column <= 0xFFFF && text.size() <= 0xFFFFFFFFll);
    if (text.isEmpty())
        return;
    const auto length = quint32(text.size());
    const char16_t head[kCellHead] = {char16_t(column), char16_t(length >> 16), char16_t(length & 0xFFFF)};
    m_data.append(QStringView(head, kCellHead));
    m_data.append(text);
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
