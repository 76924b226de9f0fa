#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include <vector>

namespace kelmor {

class SqlRowView;

// Writes the answer to a rows request, {"rows":[…]}, straight from the statements that
// read the rows: the same text as dumping the list of each PeerRow's toJson, without
// building the rows and their JSON first. A value goes as a PeerRow's `data` would carry
// it: NULL as null, INTEGER and REAL as numbers, TEXT as the text Qt reads from its bytes,
// BLOB as Base64 text.
class PeerRowsAnswer {
public:
    PeerRowsAnswer();

    // A column's member name as the answer writes it: its JSON text and a colon.
    static QByteArray memberName(const QString &column);

    // A row's fields but its data, its texts as the UTF-8 of the PeerRow's QStrings.
    struct Fields {
        QByteArrayView table;
        QByteArrayView id;
        QByteArrayView updatedAt;
        qint64 rev = 0;
        std::optional<qint64> serverRev;
        bool dirty = false;
    };

    // Appends a row with these fields and, as its data, each column of `values` that has
    // a member name (an empty name leaves it out).
    void appendRow(const Fields &fields, const SqlRowView &values, const std::vector<QByteArray> &memberNames);
    QByteArray finish() &&;

private:
    void appendText(QByteArrayView utf8);
    void appendValue(const SqlRowView &values, int index);

    QByteArray m_text;
    bool m_empty = true;
};

} // namespace kelmor
