#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kelmor {

// Appends the JSON string of a text given as UTF-8, as the JSON library writes the
// QString Qt reads from those bytes: bytes that read back the same go as they are; others
// go through QString (an invalid sequence becomes U+FFFD); the library escapes what needs it.
void appendPeerJsonText(QByteArray &json, QByteArrayView utf8);
// The same for bytes that are well-formed UTF-8 already (read through QString once):
// only the escaping is done.
void appendValidJsonText(QByteArray &json, QByteArrayView utf8);
// Appends bytes as they are. Answers are written piece by piece, most pieces a few bytes
// long: this copies them without QByteArray::append's general insertion path.
void appendJsonBytes(QByteArray &json, QByteArrayView bytes);

// Whether a QString read from these bytes gives the same bytes back: well-formed UTF-8
// that does not begin with a byte order mark (which QString::fromUtf8 drops).
bool isRoundTripUtf8(QByteArrayView bytes);

// What a text's bytes hold, found in one pass: whether every byte is below 0x80, and
// whether none is written escaped in a JSON string (a quote, a backslash, a control
// character).
struct PeerTextBytes {
    bool ascii = true;
    bool plain = true;
};
PeerTextBytes peerTextBytesOf(QByteArrayView bytes);

} // namespace kelmor
