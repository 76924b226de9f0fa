#pragma once

#include "features/sync/peer/peer_protocol.h"

#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace kelmor::test {

// A manifest of these keys and stamps that tells server revisions: those of `revs`.
inline PeerManifest manifestOf(const QList<std::pair<QString, QString>> &stamps,
                               const QMap<QString, qint64> &revs = {})
{
    PeerManifest manifest;
    manifest.tellsServerRevs = true;
    for (const auto &[key, stamp] : stamps)
        manifest.rows.insert(key, PeerManifestEntry{stamp, std::nullopt});
    for (auto it = revs.cbegin(); it != revs.cend(); ++it)
        manifest.rows[it.key()].serverRev = it.value();
    return manifest;
}

} // namespace kelmor::test
