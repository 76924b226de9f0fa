/*
 * Turns parsed server answers into plain records, and one outbox change into the JSON that is
 * sent. Each fromJson first makes sure it holds an object, then takes its keys through the
 * syncjson readers, which throw SyncFormatError on a mismatch. Nested lists go through objectList,
 * which calls the fromJson of the item type, so one malformed entry makes the whole answer fail
 * instead of being dropped. The functions share no state.
 */
#include "features/sync/domain/sync_dtos.h"

#include "features/sync/domain/sync_api_exception.h"

#include <cmath>

namespace kelmor {

namespace syncjson {
namespace {

// Being noreturn, it lets the readers dereference their pointer right after the check that calls
// it.
[[noreturn]] void fail(const char *key, const char *expected)
{
    throw SyncFormatError(std::string("Sync answer: \"") + key + "\" must be " + expected);
}

// Absent and null both give nullptr, so the optional readers treat them alike and the required
// ones reject both. The pointer leads into the object and is valid only while that object lives
// unchanged.
const SyncJson *findKey(const SyncJson &object, const char *key)
{
    if (!object.is_object())
        throw SyncFormatError(std::string("Sync answer: expected an object holding \"") + key + "\"");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString jsonText(const SyncJson &value) { return QString::fromStdString(value.get<std::string>()); }

bool isInteger(const SyncJson &value)
{
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15;
}

} // namespace

QString requiredText(const SyncJson &object, const char *key)
{
    const SyncJson *value = findKey(object, key);
    if (!value || !value->is_string())
        fail(key, "a text");
    return jsonText(*value);
}

std::optional<QString> optionalText(const SyncJson &object, const char *key)
{
    const SyncJson *value = findKey(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "a text");
    return jsonText(*value);
}

// Calls optionalText for its type check alone: absent or null passes, a number throws.
void acceptedText(const SyncJson &object, const char *key) { optionalText(object, key); }

qint64 requiredInteger(const SyncJson &object, const char *key)
{
    const SyncJson *value = findKey(object, key);
    if (!value || !isInteger(*value))
        fail(key, "an integer");
    // The float branch is reached only for values isInteger accepted, so the cast neither cuts off
    // a fraction nor overflows.
    return value->is_number_integer() ? value->get<qint64>() : qint64(value->get<double>());
}

bool requiredBool(const SyncJson &object, const char *key)
{
    const SyncJson *value = findKey(object, key);
    if (!value || !value->is_boolean())
        fail(key, "a boolean");
    return value->get<bool>();
}

// The fallback stands in for an absent or null key only; a value of another type, such as 1 or
// "true", still throws.
bool optionalBool(const SyncJson &object, const char *key, bool fallback)
{
    const SyncJson *value = findKey(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        fail(key, "a boolean");
    return value->get<bool>();
}

// Hands back the same reference it was given, so a caller can check and use a value in one
// expression. The second argument serves only to name the value in the error.
const SyncJson &requireObject(const SyncJson &value, const char *what)
{
    if (!value.is_object())
        fail(what, "an object");
    return value;
}

QStringList optionalTextList(const SyncJson &object, const char *key)
{
    QStringList result;
    const SyncJson *value = findKey(object, key);
    if (!value)
        return result;
    if (!value->is_array())
        fail(key, "a list of texts");
    for (const SyncJson &item : *value) {
        if (!item.is_string())
            fail(key, "a list of texts");
        result.append(jsonText(item));
    }
    return result;
}

} // namespace syncjson

using namespace syncjson;

namespace {

// A list of objects, each read by `read`; absent or null reads as empty.
template <typename T, typename Read>
QList<T> objectList(const SyncJson &object, const char *key, Read read, bool required = false)
{
    QList<T> result;
    // Looks the key up directly, since the callers have already checked that they hold an object.
    // With `required`, null is reported as missing just as an absent key is; an empty list is
    // accepted either way.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            throw SyncFormatError(std::string("Sync answer: \"") + key + "\" is missing");
        return result;
    }
    if (!it->is_array())
        throw SyncFormatError(std::string("Sync answer: \"") + key + "\" must be a list");
    // Items are checked under the key of the list, so a number inside "companies" is reported as
    // "companies" must be an object.
    for (const SyncJson &item : *it)
        result.append(read(requireObject(item, key)));
    return result;
}

} // namespace

CompanySummary CompanySummary::fromJson(const SyncJson &json)
{
    requireObject(json, "company");
    CompanySummary company;
    company.orgId = requiredText(json, "org_id");
    company.name = requiredText(json, "name");
    company.inn = optionalText(json, "inn");
    company.isAdmin = optionalBool(json, "is_admin", false);
    company.isManager = optionalBool(json, "is_manager", false);
    // These three are checked but not kept: the record has no field for them, yet a value of
    // another type still rejects the answer. The same goes for "has_logo" below.
    acceptedText(json, "role");
    acceptedText(json, "role_label");
    acceptedText(json, "fns_status");
    company.address = optionalText(json, "address");
    company.phone = optionalText(json, "phone");
    company.email = optionalText(json, "email");
    company.website = optionalText(json, "website");
    company.brandPrimaryColor = optionalText(json, "brand_primary_color");
    company.brandAccentColor = optionalText(json, "brand_accent_color");
    optionalBool(json, "has_logo", false);
    company.logoContentHash = optionalText(json, "logo_content_hash");
    return company;
}

PendingMembership PendingMembership::fromJson(const SyncJson &json)
{
    requireObject(json, "pending");
    // The id must be there, though the record does not keep it.
    requiredText(json, "org_id");
    PendingMembership membership;
    membership.name = requiredText(json, "name");
    acceptedText(json, "role");
    // An absent or null label becomes an empty string, so readers of the record cannot tell it
    // from a label sent empty.
    membership.roleLabel = optionalText(json, "role_label").value_or(QString());
    return membership;
}

AuthSession AuthSession::fromJson(const SyncJson &json)
{
    requireObject(json, "session");
    AuthSession session;
    // The token is the one key a session cannot do without; the others may be absent, and absent
    // lists read as empty.
    session.accessToken = requiredText(json, "access_token");
    session.userId = optionalText(json, "user_id");
    session.orgId = optionalText(json, "org_id");
    acceptedText(json, "account_id");
    session.deviceId = optionalText(json, "device_id");
    session.mustChangePassword = optionalBool(json, "must_change_password", false);
    session.companies = objectList<CompanySummary>(json, "companies", &CompanySummary::fromJson);
    session.pending = objectList<PendingMembership>(json, "pending", &PendingMembership::fromJson);
    return session;
}

AccountInfo AccountInfo::fromJson(const SyncJson &json)
{
    requireObject(json, "account");
    // Both keys are demanded only as a check of the answer; neither value reaches the record.
    requiredText(json, "account_id");
    requiredText(json, "email");
    optionalBool(json, "email_verified", false);
    AccountInfo account;
    account.mustChangePassword = optionalBool(json, "must_change_password", false);
    account.companies = objectList<CompanySummary>(json, "companies", &CompanySummary::fromJson);
    account.pending = objectList<PendingMembership>(json, "pending", &PendingMembership::fromJson);
    return account;
}

PendingReviewDocument PendingReviewDocument::fromJson(const SyncJson &json)
{
    requireObject(json, "document");
    PendingReviewDocument document;
    document.id = requiredText(json, "id");
    document.documentType = optionalText(json, "document_type").value_or(QString());
    document.number = optionalText(json, "number").value_or(QString());
    document.updatedAt = optionalText(json, "updated_at");
    return document;
}

SignupResponse SignupResponse::fromJson(const SyncJson &json)
{
    requireObject(json, "signup");
    requiredText(json, "account_id");
    optionalBool(json, "email_sent", false);
    SignupResponse response;
    // Stays unset when the server sends no temporary password, which keeps that case apart from an
    // empty text.
    response.tempPassword = optionalText(json, "temp_password");
    return response;
}

SyncJson PushEvent::toJson() const
{
    // The ordered JSON type writes keys in the order they are assigned here, so moving these lines
    // changes the text that is sent.
    SyncJson json = SyncJson::object();
    json["table"] = table.toStdString();
    json["id"] = id.toStdString();
    json["operation"] = operation.toStdString();
    // Without a base revision the key is still written, as null, rather than left out.
    json["base_rev"] = baseRev ? SyncJson(*baseRev) : SyncJson(nullptr);
    // Data that is not an object, null for instance, goes out as {}.
    json["data"] = data.is_object() ? data : SyncJson::object();
    return json;
}

PushResult PushResult::fromJson(const SyncJson &json)
{
    requireObject(json, "result");
    PushResult result;
    result.table = requiredText(json, "table");
    result.id = requiredText(json, "id");
    result.status = requiredText(json, "status");
    result.serverRev = requiredInteger(json, "server_rev");
    // An absent or null row leaves serverRow unset; any other value that is not an object throws.
    const auto row = json.find("server_row");
    if (row != json.end() && !row->is_null())
        result.serverRow = requireObject(*row, "server_row");
    result.serverDocumentNumber = optionalText(json, "server_document_number");
    return result;
}

PushResponse PushResponse::fromJson(const SyncJson &json)
{
    requireObject(json, "push answer");
    PushResponse response;
    // The final true makes the list mandatory: an answer without "results" throws instead of
    // reading as a push with no results.
    response.results = objectList<PushResult>(json, "results", &PushResult::fromJson, true);
    return response;
}

PullChange PullChange::fromJson(const SyncJson &json)
{
    requireObject(json, "change");
    PullChange change;
    change.table = requiredText(json, "table");
    change.serverRev = requiredInteger(json, "server_rev");
    // Unlike the optional values elsewhere, null is not accepted here: it passes the test for
    // absence and then fails requireObject.
    const auto data = json.find("data");
    if (data == json.end())
        throw SyncFormatError("Sync answer: \"data\" is missing");
    change.data = requireObject(*data, "data");
    return change;
}

PullResponse PullResponse::fromJson(const SyncJson &json)
{
    requireObject(json, "pull answer");
    PullResponse response;
    // An empty list of changes is valid, but the list, the cursor and the flag must all be
    // present, so an incomplete answer never yields the default cursor 0.
    response.changes = objectList<PullChange>(json, "changes", &PullChange::fromJson, true);
    response.nextCursor = requiredInteger(json, "next_cursor");
    response.hasMore = requiredBool(json, "has_more");
    return response;
}

} // namespace kelmor
