#include "features/sync/peer/peer_json_text.h"

#include "features/sync/domain/sync_dtos.h"

#include <QString>

#include <cstring>

namespace kelmor {
namespace {

void appendQuoted(QByteArray &json, QByteArrayView utf8)
{
    const qsizetype at = json.size();
    json.resize(at + utf8.size() + 2);
    char *out = json.data() + at;
    *out++ = '"';
    if (!utf8.isEmpty())
        std::memcpy(out, utf8.data(), std::size_t(utf8.size()));
    out[utf8.size()] = '"';
}

// The JSON string of text whose escaping need is known.
void appendKnownText(QByteArray &json, QByteArrayView utf8, bool plain)
{
    if (plain)
        appendQuoted(json, utf8);
    else
        appendJsonBytes(json, SyncJson(std::string(utf8.data(), std::size_t(utf8.size()))).dump());
}

} // namespace

PeerTextBytes peerTextBytesOf(QByteArrayView bytes)
{
    // Eight bytes at a time. For a word w, (w - n·ones) & ~w & tops is non-zero exactly
    // when some byte of w is below n (n <= 0x80); a byte equal to c is a byte of w ^ c·ones
    // below 1. The tests say whether some byte matches, not which one, which is all
    // that is asked here; so the last bytes are read as the word that ends with them,
    // bytes read twice changing nothing.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 tops = 0x8080808080808080ULL;
    quint64 high = 0;
    quint64 special = 0;
    const auto check = [&high, &special](quint64 w) {
        const auto anyBelow = [](quint64 word, quint64 n) { return (word - n * ones) & ~word; };
        high |= w;
        special |= anyBelow(w, 0x20) | anyBelow(w ^ ('"' * ones), 1) | anyBelow(w ^ ('\\' * ones), 1);
    };
    const char *at = bytes.data();
    const qsizetype size = bytes.size();
    if (size >= 8) {
        quint64 word;
        for (qsizetype i = 0; i + 8 <= size; i += 8) {
            std::memcpy(&word, at + i, sizeof word);
            check(word);
        }
        std::memcpy(&word, at + size - 8, sizeof word);
        check(word);
    } else if (size > 0) {
        // Shorter texts are filled up with a letter, which is neither high nor escaped.
        quint64 word = 'a' * ones;
        std::memcpy(&word, at, std::size_t(size));
        check(word);
    }
    return PeerTextBytes{(high & tops) == 0, (special & tops) == 0};
}

bool isRoundTripUtf8(QByteArrayView bytes)
{
    return peerTextBytesOf(bytes).ascii || (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF"));
}

void appendPeerJsonText(QByteArray &json, QByteArrayView utf8)
{
    const PeerTextBytes kind = peerTextBytesOf(utf8);
    if (kind.ascii || (utf8.isValidUtf8() && !utf8.startsWith("\xEF\xBB\xBF")))
        appendKnownText(json, utf8, kind.plain);
    else
        appendValidJsonText(json, QString::fromUtf8(utf8).toUtf8());
}

void appendValidJsonText(QByteArray &json, QByteArrayView utf8)
{
    appendKnownText(json, utf8, peerTextBytesOf(utf8).plain);
}

void appendJsonBytes(QByteArray &json, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const qsizetype at = json.size();
    json.resize(at + bytes.size());
    std::memcpy(json.data() + at, bytes.data(), std::size_t(bytes.size()));
}

} // namespace kelmor
