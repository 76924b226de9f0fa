#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace kelmor {

// Reads a host's answer to a rows request, {"rows":[…]}, in one pass over its text into
// the rows PeerRow::fromJson would make of the parsed answer, without the parsed answer.
// Gives none for any text it leaves to the JSON library: anything that is no JSON or no
// rows answer, a nested object or list, a number with a fraction, an exponent or more
// than 18 digits, a member twice in one object. A caller reads such text the general way,
// which gives the same rows or the same error.
std::optional<QList<PeerRow>> readPeerRowsAnswer(QByteArrayView text);

// Reads a host's answer to a manifest request, {"manifest":{…}}, in one pass into the map
// manifestFromJson would make of the parsed answer. Gives none for any text it leaves to
// the JSON library, as readPeerRowsAnswer does (a stamp that is no text among them).
std::optional<PeerManifest> readPeerManifestAnswer(QByteArrayView text);

} // namespace kelmor
