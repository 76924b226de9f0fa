#pragma once

#include "features/sync/domain/sync_dtos.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The version of the exchange this build speaks; a peer of another version is refused.
inline constexpr int kPeerProtocolVersion = 1;

// A request or answer of the exchange that cannot be read: text that is no UTF-8 or no
// JSON, a malformed key. `source` is the text that was being read.
class PeerFormatError : public std::runtime_error {
public:
    PeerFormatError(const QString &message, QString source);
    const QString &source() const { return m_source; }

private:
    QString m_source;
};

// What a host tells about itself before pairing.
struct PeerInfo {
    int protocol = 0;
    QString deviceName;
    std::optional<QString> orgId;
    QString appVersion;

    static PeerInfo fromJson(const SyncJson &json);
    SyncJson toJson() const;
};

// One row of a synchronised table as it travels between two devices.
struct PeerRow {
    QString table;
    QString id;
    // The row's effective time stamp (later of its edit and its delete).
    QString updatedAt;
    qint64 rev = 0;
    std::optional<qint64> serverRev;
    bool dirty = false;
    // Every column but this device's own (paths, file state), by name.
    SyncJson data = SyncJson::object();

    // Throws std::invalid_argument when "table", "id" or "data" is missing or of
    // another type.
    // Taken by value: a caller that moves its JSON in hands over "data" without a copy.
    static PeerRow fromJson(SyncJson json);
    SyncJson toJson() const &;
    // The same, with `data` moved into the JSON instead of copied.
    SyncJson toJson() &&;
};

// Names one row: its table and its id. Written "table|id".
struct PeerKey {
    QString table;
    QString id;

    // Splits at the first "|"; throws PeerFormatError "malformed peer key" when there
    // is none or it stands first.
    static PeerKey parse(const QString &text);
    QString text() const { return table + QLatin1Char('|') + id; }

    friend bool operator==(const PeerKey &a, const PeerKey &b) { return a.table == b.table && a.id == b.id; }
};

// Appends a member that `object` does not hold yet, without the ordered object's look-up
// among all members before it (which grows with the square of the members).
void appendNewMember(SyncJson &object, std::string key, SyncJson value);

// What a device tells of one of its rows: its effective time stamp, and the server's
// revision of the row where the server has it.
struct PeerManifestEntry {
    QString stamp;
    std::optional<qint64> serverRev;

    friend bool operator==(const PeerManifestEntry &, const PeerManifestEntry &) = default;
};

// Every row of a device by key text.
struct PeerManifest {
    QMap<QString, PeerManifestEntry> rows;
    // A peer of an older build tells no server revisions: then a row without one says
    // nothing of the server's.
    bool tellsServerRevs = false;

    friend bool operator==(const PeerManifest &, const PeerManifest &) = default;
};

// The rows' stamps as the member "manifest" holds them.
SyncJson manifestToJson(const PeerManifest &manifest);
// The stamps of the member "manifest", a manifest that tells no revisions. Throws
// std::invalid_argument when it is no object or a value is no text. A manifest read from
// the wire comes as nlohmann::json: the parser of a SyncJson looks up each member among
// all members before it, which grows with the square of a device's rows.
PeerManifest manifestFromJson(const SyncJson &json);
PeerManifest manifestFromJson(const nlohmann::json &json);

// Six decimal digits from the system's secure generator; leading zeros are kept.
QString generatePairingCode();
// 24 secure random bytes in URL-safe Base64 without padding: 32 characters.
QString generatePeerToken();

} // namespace kelmor
