#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kelmor {

// The answer to a manifest request, {"manifest":{"table|id":"stamp",…}}, written and read
// straight from and into the map: a device's manifest holds a key for each of its rows,
// and a JSON document in between would take each key and stamp apart and put them
// together again, on both devices, before the comparison can start.

// The answer's text, keys in the map's order.
QByteArray manifestAnswerText(const PeerManifest &manifest);

// The manifest of an answer's text, as the JSON reader and manifestFromJson read it:
// PeerFormatError "answer is not valid JSON" for text that is no JSON, "answer is not a
// JSON object" for another value, "answer without "manifest"" when the member is
// missing; std::invalid_argument when "manifest" is no object or a stamp no text. Other
// members are passed over; of a key met twice the last stamp stands.
PeerManifest manifestOfAnswerText(QByteArrayView text);

} // namespace kelmor
