#include "features/sync/peer/peer_json_text.h"

#include "features/sync/domain/sync_dtos.h"

#include <QString>

namespace kelmor {
namespace {

// Whether the JSON text of these UTF-8 bytes is other than the bytes in quotes: a
// quote, a backslash or a control character is escaped.
bool needsPeerJsonEscape(QByteArrayView utf8)
{
    // Every byte is looked at without an early end, which lets the compiler check many
    // bytes at once; the texts are short.
    bool needs = false;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        needs |= (byte < 0x20) | (byte == '"') | (byte == '\\');
    }
    return needs;
}

// Whether every byte is below 0x80.
bool isPlainAscii(QByteArrayView bytes)
{
    unsigned char high = 0;
    for (const char c : bytes)
        high |= static_cast<unsigned char>(c);
    return high < 0x80;
}

} // namespace

bool isRoundTripUtf8(QByteArrayView bytes)
{
    return isPlainAscii(bytes) || (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF"));
}

void appendPeerJsonText(QByteArray &json, QByteArrayView utf8)
{
    if (isRoundTripUtf8(utf8)) {
        appendValidJsonText(json, utf8);
        return;
    }
    appendValidJsonText(json, QString::fromUtf8(utf8).toUtf8());
}

void appendValidJsonText(QByteArray &json, QByteArrayView utf8)
{
    if (!needsPeerJsonEscape(utf8)) {
        json.append('"').append(utf8).append('"');
        return;
    }
    json.append(QByteArray::fromStdString(SyncJson(std::string(utf8.data(), std::size_t(utf8.size()))).dump()));
}

} // namespace kelmor
