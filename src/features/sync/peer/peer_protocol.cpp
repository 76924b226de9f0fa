/*
 * Converts the messages of the peer exchange between their C++ types and JSON, and makes pairing
 * codes and tokens. Reading goes through small helpers that tell a missing or null member from one
 * of the wrong type: the first gets a default where the member is optional, the second throws
 * std::invalid_argument. Writing builds ordered objects, and the manifest and row writers avoid
 * look-ups and copies where they can.
 */
#include "features/sync/peer/peer_protocol.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace kelmor {
namespace {

// Callers check is_string() first; on another type get() would throw the JSON library's own
// exception instead of std::invalid_argument.
QString wireTextOf(const SyncJson &value) { return QString::fromStdString(value.get<std::string>()); }

// A member that must be there and hold a text.
QString requiredWireText(const SyncJson &json, const char *key)
{
    const auto it = json.find(key);
    // A null counts as missing here, but an empty text passes.
    if (it == json.end() || !it->is_string())
        throw std::invalid_argument(std::string("peer row without a text \"") + key + "\"");
    return wireTextOf(*it);
}

// A member that may be missing or null; "" then.
QString optionalWireText(const SyncJson &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return QString();
    if (!it->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is no text");
    return wireTextOf(*it);
}

// Missing and null give no value, so each caller picks its own default. A fraction is cut towards
// zero: 7.9 reads as 7.
std::optional<qint64> optionalInteger(const SyncJson &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer() || it->is_number_unsigned())
        return it->get<qint64>();
    if (it->is_number_float())
        return qint64(it->get<double>());
    throw std::invalid_argument(std::string("\"") + key + "\" is no number");
}

} // namespace

PeerFormatError::PeerFormatError(const QString &message, QString source)
    : std::runtime_error(message.toStdString()), m_source(std::move(source))
{
}

PeerInfo PeerInfo::fromJson(const SyncJson &json)
{
    if (!json.is_object())
        throw std::invalid_argument("peer info is no object");
    PeerInfo info;
    info.protocol = int(optionalInteger(json, "protocol").value_or(0));
    info.deviceName = optionalWireText(json, "device_name");
    // Checked apart from the text helper, which gives "" for a missing member: orgId stays unset
    // for missing or null, but holds "" when the peer sent an empty text.
    const auto org = json.find("org_id");
    if (org != json.end() && !org->is_null())
        info.orgId = optionalWireText(json, "org_id");
    info.appVersion = optionalWireText(json, "app_version");
    return info;
}

SyncJson PeerInfo::toJson() const
{
    SyncJson json = SyncJson::object();
    json["protocol"] = protocol;
    json["device_name"] = deviceName.toStdString();
    json["org_id"] = orgId ? SyncJson(orgId->toStdString()) : SyncJson(nullptr);
    json["app_version"] = appVersion.toStdString();
    return json;
}

// Taken by value so that the "data" object can be moved out of the message instead of copied.
PeerRow PeerRow::fromJson(SyncJson json)
{
    if (!json.is_object())
        throw std::invalid_argument("peer row is no object");
    PeerRow row;
    row.table = requiredWireText(json, "table");
    row.id = requiredWireText(json, "id");
    row.updatedAt = optionalWireText(json, "updated_at");
    row.rev = optionalInteger(json, "rev").value_or(0);
    row.serverRev = optionalInteger(json, "server_rev");
    // Both true and the number 1 mean dirty; a missing member or any other value means not dirty
    // and never throws.
    const auto dirty = json.find("dirty");
    row.dirty = dirty != json.end() &&
                ((dirty->is_boolean() && dirty->get<bool>()) || (dirty->is_number() && dirty->get<double>() == 1.0));
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object())
        throw std::invalid_argument("peer row without a \"data\" object");
    row.data = std::move(*data);
    return row;
}

namespace {

// The data comes as its own argument so that both toJson overloads share this code: one passes a
// copy, the other moves the row's data in. Hence row.data must not be read here, as it may already
// be emptied.
SyncJson peerRowJson(const PeerRow &row, SyncJson data)
{
    SyncJson json = SyncJson::object();
    json["table"] = row.table.toStdString();
    json["id"] = row.id.toStdString();
    json["updated_at"] = row.updatedAt.toStdString();
    json["rev"] = row.rev;
    json["server_rev"] = row.serverRev ? SyncJson(*row.serverRev) : SyncJson(nullptr);
    json["dirty"] = row.dirty;
    json["data"] = std::move(data);
    return json;
}

} // namespace

SyncJson PeerRow::toJson() const & { return peerRowJson(*this, data); }

SyncJson PeerRow::toJson() && { return peerRowJson(*this, std::move(data)); }

// The object keeps its members in a vector, and appending through that base skips the search for
// an equal key. The caller must know the key is new, or the object ends up holding it twice. A
// value that is no object makes get_ref throw.
void appendNewMember(SyncJson &object, std::string key, SyncJson value)
{
    auto &members = static_cast<SyncJson::object_t::Container &>(object.get_ref<SyncJson::object_t &>());
    members.emplace_back(std::move(key), std::move(value));
}

PeerKey PeerKey::parse(const QString &text)
{
    // Split at the first bar, so "items|a|b" gives table "items" and id "a|b". A missing bar (-1)
    // and an empty table (0) are refused; an empty id is let through.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar <= 0)
        throw PeerFormatError(QStringLiteral("malformed peer key"), text);
    return PeerKey{text.left(bar), text.mid(bar + 1)};
}

// Carries the stamps only; server revisions are not written.
SyncJson manifestToJson(const PeerManifest &manifest)
{
    // The map's keys are unique already: members are appended without the ordered
    // object's look-up among all members before them, which grows with the square of
    // a device's rows.
    SyncJson json = SyncJson::object();
    // The pairs hold their keys const, so each growth of the vector would copy the keys again.
    json.get_ref<SyncJson::object_t &>().reserve(std::size_t(manifest.rows.size()));
    for (auto it = manifest.rows.cbegin(); it != manifest.rows.cend(); ++it)
        appendNewMember(json, it.key().toStdString(), it.value().stamp.toStdString());
    return json;
}

namespace {

// A template because the ordered and the plain JSON object are different types. The end position
// is just a hint: a key out of order still lands in its sorted place. One value that is no text
// rejects the whole manifest.
template <typename Json>
PeerManifest manifestOf(const Json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("manifest is no object");
    PeerManifest manifest;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it->is_string())
            throw std::invalid_argument("manifest stamp is no text");
        // Keys mostly come in the map's order (a written manifest's): each is put at the end
        // without a search from the top.
        manifest.rows.insert(
            manifest.rows.cend(), QString::fromStdString(it.key()),
            PeerManifestEntry{QString::fromStdString(it->template get_ref<const std::string &>()), std::nullopt});
    }
    return manifest;
}

} // namespace

PeerManifest manifestFromJson(const SyncJson &json) { return manifestOf(json); }

PeerManifest manifestFromJson(const nlohmann::json &json) { return manifestOf(json); }

// Built digit by digit as text, so leading zeros stay: a code such as "004217" keeps its six
// characters.
QString generatePairingCode()
{
    QString code;
    code.reserve(6);
    for (int i = 0; i < 6; ++i)
        code.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    return code;
}

QString generatePeerToken()
{
    // The bytes start uninitialised, so the loop must fill each one. 24 bytes encode to 32
    // characters without padding, and the URL alphabet uses "-" and "_" in place of "+" and "/".
    QByteArray bytes(24, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kelmor
