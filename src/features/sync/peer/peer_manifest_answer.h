#pragma once

#include "features/sync/peer/peer_json_text.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace kelmor {

// Writes the answer to a manifest request, {"manifest":{…}}, from the rows as they are
// read: the same text as dumping manifestToJson of the PeerManifest of those rows, keys
// in the map's order (a key met twice keeps its last stamp), without the map and its
// JSON. Texts are given as UTF-8 read through QString once (plain ASCII as it is).
class PeerManifestAnswer {
public:
    // The row "table|id" with its effective time stamp.
    void add(QByteArrayView table, QByteArrayView id, QByteArrayView stamp);
    QByteArray finish() &&;

private:
    struct Entry {
        qsizetype keyAt = 0;
        qsizetype stampAt = 0;
        int keyLength = 0;
        int stampLength = 0;
        bool ascii = true;
        // Whether the key and the stamp go into the JSON as they are, between quotes.
        bool plain = true;
    };

    QByteArrayView keyOf(const Entry &entry) const { return QByteArrayView(m_bytes).sliced(entry.keyAt, entry.keyLength); }
    QByteArrayView stampOf(const Entry &entry) const
    {
        return QByteArrayView(m_bytes).sliced(entry.stampAt, entry.stampLength);
    }
    bool keyBefore(const Entry &a, const Entry &b) const;

    QByteArray m_bytes;
    std::vector<Entry> m_entries;
    // The table of the rows added last, and what its name holds.
    QByteArray m_table;
    PeerTextBytes m_tableKind;
};

} // namespace kelmor
