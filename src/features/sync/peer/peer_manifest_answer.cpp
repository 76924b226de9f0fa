#include "features/sync/peer/peer_manifest_answer.h"

#include "features/sync/peer/peer_json_text.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace kelmor {

void PeerManifestAnswer::reserve(qsizetype rows)
{
    m_entries.reserve(std::size_t(rows));
    m_bytes.reserve(rows * 64);
}

void PeerManifestAnswer::add(QByteArrayView table, QByteArrayView id, QByteArrayView stamp)
{
    Entry entry;
    entry.keyAt = m_bytes.size();
    m_bytes.append(table).append('|').append(id);
    entry.keyLength = m_bytes.size() - entry.keyAt;
    entry.ascii = isPlainAscii(table) && isPlainAscii(id);
    entry.stampAt = m_bytes.size();
    m_bytes.append(stamp);
    entry.stampLength = stamp.size();
    m_entries.push_back(entry);
}

bool PeerManifestAnswer::keyBefore(const Entry &a, const Entry &b) const
{
    // UTF-8 bytes sort as their code points. The map orders QStrings by UTF-16 units,
    // which differ from code points only between characters past U+FFFF and those from
    // U+E000 on: two keys that are not both plain ASCII are compared as QStrings.
    if (!a.ascii && !b.ascii)
        return QString::fromUtf8(keyOf(a)) < QString::fromUtf8(keyOf(b));
    const QByteArrayView left = keyOf(a);
    const QByteArrayView right = keyOf(b);
    const int order = std::memcmp(left.data(), right.data(), std::size_t(std::min(left.size(), right.size())));
    return order < 0 || (order == 0 && left.size() < right.size());
}

QByteArray PeerManifestAnswer::finish() &&
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [this](const Entry &a, const Entry &b) { return keyBefore(a, b); });
    QByteArray json;
    json.reserve(m_bytes.size() + qsizetype(m_entries.size()) * 6 + 16);
    json.append("{\"manifest\":{");
    bool first = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Of equal keys, the map keeps the stamp inserted last.
        if (i + 1 < m_entries.size() && !keyBefore(m_entries[i], m_entries[i + 1]))
            continue;
        if (!first)
            json.append(',');
        first = false;
        appendValidJsonText(json, keyOf(m_entries[i]));
        json.append(':');
        appendValidJsonText(json, stampOf(m_entries[i]));
    }
    json.append("}}");
    return json;
}

} // namespace kelmor
