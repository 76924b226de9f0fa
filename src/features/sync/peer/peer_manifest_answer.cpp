#include "features/sync/peer/peer_manifest_answer.h"

#include "features/sync/peer/peer_json_text.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kelmor {

void PeerManifestAnswer::add(QByteArrayView table, QByteArrayView id, QByteArrayView stamp)
{
    if (table != QByteArrayView(m_table)) {
        m_table = table.toByteArray();
        m_tableKind = peerTextBytesOf(table);
    }
    const PeerTextBytes idKind = peerTextBytesOf(id);
    Entry entry;
    entry.keyAt = m_bytes.size();
    appendJsonBytes(m_bytes, table);
    appendJsonBytes(m_bytes, "|");
    appendJsonBytes(m_bytes, id);
    entry.keyLength = int(m_bytes.size() - entry.keyAt);
    entry.ascii = m_tableKind.ascii && idKind.ascii;
    entry.plain = m_tableKind.plain && idKind.plain && peerTextBytesOf(stamp).plain;
    entry.stampAt = m_bytes.size();
    appendJsonBytes(m_bytes, stamp);
    entry.stampLength = int(stamp.size());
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
    // The entries' places are sorted, not the entries.
    std::vector<quint32> order(m_entries.size());
    std::iota(order.begin(), order.end(), quint32(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](quint32 a, quint32 b) { return keyBefore(m_entries[a], m_entries[b]); });
    // Of equal keys, the map keeps the stamp inserted last.
    std::vector<quint32> kept;
    kept.reserve(order.size());
    bool plain = true;
    qsizetype size = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && !keyBefore(m_entries[order[i]], m_entries[order[i + 1]]))
            continue;
        const Entry &entry = m_entries[order[i]];
        kept.push_back(order[i]);
        plain = plain && entry.plain;
        size += entry.keyLength + entry.stampLength + 6;
    }
    static constexpr QByteArrayView kHead = "{\"manifest\":{";
    static constexpr QByteArrayView kTail = "}}";
    if (plain) {
        // Every text goes between quotes as it is: the answer is written in one block of
        // its known length.
        QByteArray json(kHead.size() + std::max<qsizetype>(size - 1, 0) + kTail.size(), Qt::Uninitialized);
        char *out = json.data();
        const auto put = [&out](QByteArrayView bytes) {
            std::memcpy(out, bytes.data(), std::size_t(bytes.size()));
            out += bytes.size();
        };
        put(kHead);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const Entry &entry = m_entries[kept[i]];
            if (i > 0)
                *out++ = ',';
            *out++ = '"';
            put(keyOf(entry));
            put("\":\"");
            put(stampOf(entry));
            *out++ = '"';
        }
        put(kTail);
        return json;
    }
    QByteArray json;
    json.reserve(m_bytes.size() + qsizetype(m_entries.size()) * 6 + 16);
    json.append(kHead);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Entry &entry = m_entries[kept[i]];
        if (i > 0)
            json.append(',');
        appendValidJsonText(json, keyOf(entry));
        json.append(':');
        appendValidJsonText(json, stampOf(entry));
    }
    json.append(kTail);
    return json;
}

} // namespace kelmor
