#include "features/excel/domain/import_values.h"

#include <algorithm>

namespace kelmor {

ImportValues ImportValues::pack(const QHash<QString, QString> &values, QList<QStringList> &nameLists)
{
    ImportValues packed;
    QStringList names = values.keys();
    std::sort(names.begin(), names.end());
    const auto shared = std::find(nameLists.cbegin(), nameLists.cend(), names);
    if (shared != nameLists.cend()) {
        packed.m_names = *shared;
    } else {
        names.squeeze();
        nameLists.append(names);
        packed.m_names = names;
    }
    qsizetype textSize = 0;
    for (const QString &text : values)
        textSize += text.size();
    packed.m_text.reserve(textSize);
    packed.m_ends.reserve(packed.m_names.size());
    for (const QString &name : std::as_const(packed.m_names)) {
        packed.m_text += values.value(name);
        packed.m_ends.append(quint32(packed.m_text.size()));
    }
    return packed;
}

ImportValues ImportValues::pack(const QHash<QString, QString> &values)
{
    QList<QStringList> nameLists;
    return pack(values, nameLists);
}

QString ImportValues::value(const QString &name) const
{
    const qsizetype index = m_names.indexOf(name);
    if (index < 0)
        return QString();
    const quint32 begin = index == 0 ? 0 : m_ends[index - 1];
    if (m_ends[index] == begin)
        return QString(QLatin1String(""));
    return m_text.mid(begin, m_ends[index] - begin);
}

void ImportValues::insert(const QString &name, const QString &text)
{
    QHash<QString, QString> values = toHash();
    values.insert(name, text);
    *this = pack(values);
}

QHash<QString, QString> ImportValues::toHash() const
{
    QHash<QString, QString> values;
    values.reserve(m_names.size());
    for (const QString &name : m_names)
        values.insert(name, value(name));
    return values;
}

} // namespace kelmor
