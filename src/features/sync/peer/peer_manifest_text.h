#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kelmor {

// The answer to a manifest request, {"manifest":{"table|id":"stamp",…},"server_revs":
// {"table|id":7,…}}, written and read straight from and into the map: a device's
// manifest holds a key for each of its rows, and a JSON document in between would take
// each key and stamp apart and put them together again, on both devices, before the
// comparison can start. "server_revs" names the rows the server has, in the same order;
// a peer of an older build passes it over, and writes none.

// The answer's text, keys in the map's order; "server_revs" when the manifest tells
// revisions.
QByteArray manifestAnswerText(const PeerManifest &manifest);

// The manifest of an answer's text, as the JSON reader and manifestFromJson read it:
// PeerFormatError "answer is not valid JSON" for text that is no JSON, "answer is not a
// JSON object" for another value, "answer without "manifest"" when the member is
// missing; std::invalid_argument when "manifest" is no object or a stamp no text, then
// when "server_revs" is no object or a revision no integer of 64 bits. Without
// "server_revs" the manifest tells no revisions; a revision of a key without a stamp is
// passed over, as are other members. Of a member or a key met twice the last stands.
PeerManifest manifestOfAnswerText(QByteArrayView text);

} // namespace kelmor
