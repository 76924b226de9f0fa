#include "core/database/column_map.h"

namespace kelmor {

ColumnMap::ColumnMap(std::initializer_list<QPair<QString, QVariant>> entries)
{
    for (const auto &entry : entries)
        set(entry.first, entry.second);
}

ColumnMap ColumnMap::fromRow(const SqlRow &row)
{
    ColumnMap map;
    const QStringList &columns = row.columns();
    map.m_entries.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i)
        map.m_entries.append({columns.at(i), row.at(int(i))});
    return map;
}

void ColumnMap::set(const QString &column, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == column) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({column, value});
}

bool ColumnMap::contains(const QString &column) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == column)
            return true;
    }
    return false;
}

QVariant ColumnMap::value(const QString &column) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == column)
            return entry.second;
    }
    return {};
}

QStringList ColumnMap::columns() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        names.append(entry.first);
    return names;
}

QVariantList ColumnMap::values() const
{
    QVariantList list;
    list.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        list.append(entry.second);
    return list;
}

} // namespace kelmor
