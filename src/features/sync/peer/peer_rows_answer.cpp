#include "features/sync/peer/peer_rows_answer.h"

#include "core/database/sql_connection.h"

#include <charconv>

namespace kelmor {
namespace {

// Room for a batch of rows of a wide table without growing the text.
constexpr qsizetype kAnswerReserve = 64 * 1024;

// Whether the JSON text of these UTF-8 bytes is other than the bytes in quotes: a
// quote, a backslash or a control character is escaped.
bool needsJsonEscape(QByteArrayView utf8)
{
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == '"' || byte == '\\')
            return true;
    }
    return false;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

void appendInteger(QByteArray &text, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end - digits);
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

void PeerRowsAnswer::appendText(QByteArrayView utf8)
{
    // The common case, plain ASCII, goes as it is. Other bytes go as Qt reads them (an
    // invalid sequence becomes U+FFFD, as when the value is read into a QString), and
    // the JSON library escapes what needs escaping.
    if (isAscii(utf8) && !needsJsonEscape(utf8)) {
        m_text.append('"').append(utf8).append('"');
        return;
    }
    const QByteArray valid = QString::fromUtf8(utf8).toUtf8();
    if (!needsJsonEscape(valid)) {
        m_text.append('"').append(valid).append('"');
        return;
    }
    m_text.append(QByteArray::fromStdString(SyncJson(valid.toStdString()).dump()));
}

void PeerRowsAnswer::appendValue(const SqlRowView &values, int index)
{
    switch (values.type(index)) {
    case SqlRowView::Type::Null:
        m_text.append("null");
        return;
    case SqlRowView::Type::Integer:
        appendInteger(m_text, values.integerValue(index));
        return;
    case SqlRowView::Type::Real:
        m_text.append(QByteArray::fromStdString(SyncJson(values.realValue(index)).dump()));
        return;
    case SqlRowView::Type::Text:
        appendText(values.utf8(index));
        return;
    case SqlRowView::Type::Blob:
        m_text.append('"').append(values.utf8(index).toByteArray().toBase64()).append('"');
        return;
    }
}

void PeerRowsAnswer::appendRow(const PeerRow &fields, const SqlRowView &values,
                               const std::vector<QByteArray> &memberNames)
{
    // Members in the order of PeerRow::toJson.
    m_text.append(m_empty ? "{\"table\":" : ",{\"table\":");
    m_empty = false;
    appendText(fields.table.toUtf8());
    m_text.append(",\"id\":");
    appendText(fields.id.toUtf8());
    m_text.append(",\"updated_at\":");
    appendText(fields.updatedAt.toUtf8());
    m_text.append(",\"rev\":");
    appendInteger(m_text, fields.rev);
    m_text.append(",\"server_rev\":");
    if (fields.serverRev)
        appendInteger(m_text, *fields.serverRev);
    else
        m_text.append("null");
    m_text.append(fields.dirty ? ",\"dirty\":true,\"data\":{" : ",\"dirty\":false,\"data\":{");
    bool firstMember = true;
    for (int i = 0; i < int(memberNames.size()); ++i) {
        const QByteArray &name = memberNames[std::size_t(i)];
        if (name.isEmpty())
            continue;
        if (!firstMember)
            m_text.append(',');
        firstMember = false;
        m_text.append(name);
        appendValue(values, i);
    }
    m_text.append("}}");
}

QByteArray PeerRowsAnswer::finish() &&
{
    m_text.append("]}");
    return std::move(m_text);
}

} // namespace kelmor
