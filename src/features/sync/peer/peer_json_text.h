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

// Whether a QString read from these bytes gives the same bytes back: well-formed UTF-8
// that does not begin with a byte order mark (which QString::fromUtf8 drops).
bool isRoundTripUtf8(QByteArrayView bytes);

} // namespace kelmor
