/*
 * Builds a JSON answer as one growing UTF-8 text, row by row, with no JSON tree in between. The
 * constructor opens the object and its list, each appendRow adds one complete row, and finish
 * closes both and hands the text over, so the calls must come in that order. The column's type
 * decides the JSON form of each value.
 */
#include "features/sync/peer/peer_rows_answer.h"

#include "core/database/sql_connection.h"
#include "features/sync/peer/peer_json_text.h"

#include <charconv>

namespace kelmor {
namespace {

// Room for a batch of rows of a wide table without growing the text.
constexpr qsizetype kAnswerReserve = 64 * 1024;

void appendInteger(QByteArray &text, qint64 value)
{
    // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check. It writes no terminating zero, hence the explicit
    // length below.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    appendJsonBytes(text, QByteArrayView(digits, end - digits));
}

} // namespace

PeerRowsAnswer::PeerRowsAnswer()
{
    m_text.reserve(kAnswerReserve);
    m_text.append("{\"rows\":[");
}

QByteArray PeerRowsAnswer::memberName(const QString &column)
{
    return QByteArray::fromStdString(SyncJson(column.toStdString()).dump()) + ':';
}

void PeerRowsAnswer::appendText(QByteArrayView utf8) { appendPeerJsonText(m_text, utf8); }

void PeerRowsAnswer::appendValue(const SqlRowView &values, int index)
{
    switch (values.type(index)) {
    case SqlRowView::Type::Null:
        appendJsonBytes(m_text, "null");
        return;
    case SqlRowView::Type::Integer:
        appendInteger(m_text, values.integerValue(index));
        return;
    case SqlRowView::Type::Real:
        appendJsonBytes(m_text, SyncJson(values.realValue(index)).dump());
        return;
    case SqlRowView::Type::Text:
        appendText(values.utf8(index));
        return;
    case SqlRowView::Type::Blob:
        // Base64 has no character that JSON escapes, so it goes between plain quotes; an empty
        // blob becomes "".
        m_text.append('"').append(values.utf8(index).toByteArray().toBase64()).append('"');
        return;
    }
}

void PeerRowsAnswer::appendRow(const Fields &fields, const SqlRowView &values,
                               const std::vector<QByteArray> &memberNames)
{
    // Members in the order of PeerRow::toJson.
    appendJsonBytes(m_text, m_empty ? "{\"table\":" : ",{\"table\":");
    m_empty = false;
    appendText(fields.table);
    appendJsonBytes(m_text, ",\"id\":");
    appendText(fields.id);
    appendJsonBytes(m_text, ",\"updated_at\":");
    appendText(fields.updatedAt);
    appendJsonBytes(m_text, ",\"rev\":");
    appendInteger(m_text, fields.rev);
    appendJsonBytes(m_text, ",\"server_rev\":");
    if (fields.serverRev)
        appendInteger(m_text, *fields.serverRev);
    else
        appendJsonBytes(m_text, "null");
    appendJsonBytes(m_text, fields.dirty ? ",\"dirty\":true,\"data\":{" : ",\"dirty\":false,\"data\":{");
    bool firstMember = true;
    for (int i = 0; i < int(memberNames.size()); ++i) {
        const QByteArray &name = memberNames[std::size_t(i)];
        // Names and columns share the index, so a column left out keeps its empty place in the
        // list. The comma cannot go by i: if name 0 is empty, column 1 is the first member
        // written.
        if (name.isEmpty())
            continue;
        if (!firstMember)
            appendJsonBytes(m_text, ",");
        firstMember = false;
        appendJsonBytes(m_text, name);
        appendValue(values, i);
    }
    appendJsonBytes(m_text, "}}");
}

QByteArray PeerRowsAnswer::finish() &&
{
    appendJsonBytes(m_text, "]}");
    // The text is moved out, so the object is spent after this call.
    return std::move(m_text);
}

} // namespace kelmor
