#include "features/excel/domain/import_values.h"

#include <algorithm>

namespace kelmor {

ImportValues ImportValues::pack(const QHash<QString, QString> &values, QList<QStringList> &nameLists)
{
    QStringList names = values.keys();
    std::sort(names.begin(), names.end());
    const auto shared = std::find(nameLists.cbegin(), nameLists.cend(), names);
    if (shared != nameLists.cend()) {
        names = *shared;
    } else {
        names.squeeze();
        nameLists.append(names);
    }
    QList<QString> texts;
    texts.reserve(names.size());
    for (const QString &name : std::as_const(names))
        texts.append(values.value(name));
    return packSorted(names, texts);
}

ImportValues ImportValues::packSorted(const QStringList &names, const QList<QString> &texts)
{
    Q_ASSERT(names.size() == texts.size());
    ImportValues packed;
    packed.m_names = names;
    qsizetype textSize = 0;
    for (const QString &text : texts)
        textSize += text.size();
    const qsizetype head = 2 * names.size();
    packed.m_data.reserve(head + textSize);
    packed.m_data.resize(head);
    quint32 end = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        packed.m_data += text;
        end += quint32(text.size());
        packed.m_data[2 * i] = QChar(char16_t(end >> 16));
        packed.m_data[2 * i + 1] = QChar(char16_t(end & 0xFFFF));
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
    const quint32 begin = index == 0 ? 0 : endOf(index - 1);
    const quint32 end = endOf(index);
    if (end == begin)
        return QString(QLatin1String(""));
    return m_data.mid(2 * m_names.size() + begin, end - begin);
}

QStringView ImportValues::view(const QString &name) const
{
    const qsizetype index = m_names.indexOf(name);
    if (index < 0)
        return QStringView();
    const quint32 begin = index == 0 ? 0 : endOf(index - 1);
    return QStringView(m_data).sliced(2 * m_names.size() + begin, endOf(index) - begin);
}

quint32 ImportValues::endOf(qsizetype index) const
{
    return (quint32(m_data.at(2 * index).unicode()) << 16) | m_data.at(2 * index + 1).unicode();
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
