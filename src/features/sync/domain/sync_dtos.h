#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelmor {

// Rows travel as JSON objects whose key order is kept.
using SyncJson = nlohmann::ordered_json;

// Each `fromJson` throws SyncFormatError when a required key is missing or a key holds a
// value of another type.

// The server's view of one company of the account.
struct CompanySummary {
    QString orgId;
    QString name;
    std::optional<QString> inn;
    bool isAdmin = false;
    bool isManager = false;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<QString> brandPrimaryColor;
    std::optional<QString> brandAccentColor;
    std::optional<QString> logoContentHash;

    static CompanySummary fromJson(const SyncJson &json);
};

// A request to join a company that awaits a decision.
struct PendingMembership {
    QString name;
    QString roleLabel;

    static PendingMembership fromJson(const SyncJson &json);
};

struct AuthSession {
    QString accessToken;
    std::optional<QString> userId;
    std::optional<QString> orgId;
    std::optional<QString> deviceId;
    bool mustChangePassword = false;
    QList<CompanySummary> companies;
    QList<PendingMembership> pending;

    static AuthSession fromJson(const SyncJson &json);
};

struct AccountInfo {
    bool mustChangePassword = false;
    QList<CompanySummary> companies;
    QList<PendingMembership> pending;

    static AccountInfo fromJson(const SyncJson &json);
};

// One document awaiting the account's review.
struct PendingReviewDocument {
    QString id;
    QString documentType;
    QString number;
    std::optional<QString> updatedAt;

    static PendingReviewDocument fromJson(const SyncJson &json);
};

struct SignupResponse {
    std::optional<QString> tempPassword;

    static SignupResponse fromJson(const SyncJson &json);
};

struct RegisteredOrganization {
    QString orgId;
    QString userId;
};

struct CreatedCompany {
    std::optional<QString> accountId;
    QString orgId;
    QString userId;
};

struct ApprovalRequest {
    std::optional<QString> notifiedEmail;
    QString status;
};

// One change of the outbox, as sent.
struct PushEvent {
    QString table;
    QString id;
    QString operation; // "upsert" or "delete"
    std::optional<qint64> baseRev;
    SyncJson data = SyncJson::object();

    // Exactly "table", "id", "operation", "base_rev" (null when none) and "data", in this order.
    SyncJson toJson() const;
};

struct PushResult {
    QString table;
    QString id;
    QString status;
    qint64 serverRev = 0;
    std::optional<SyncJson> serverRow;
    std::optional<QString> serverDocumentNumber;

    static PushResult fromJson(const SyncJson &json);
};

struct PushResponse {
    QList<PushResult> results;

    static PushResponse fromJson(const SyncJson &json);
};

struct PullChange {
    QString table;
    qint64 serverRev = 0;
    SyncJson data = SyncJson::object();

    static PullChange fromJson(const SyncJson &json);
};

struct PullResponse {
    QList<PullChange> changes;
    qint64 nextCursor = 0;
    bool hasMore = false;

    static PullResponse fromJson(const SyncJson &json);
};

namespace syncjson {

// Readers shared by the records and the client. `key` is looked up in `object`.
QString requiredText(const SyncJson &object, const char *key);
std::optional<QString> optionalText(const SyncJson &object, const char *key);
// Present values must be text; the value is not kept.
void acceptedText(const SyncJson &object, const char *key);
qint64 requiredInteger(const SyncJson &object, const char *key);
bool requiredBool(const SyncJson &object, const char *key);
bool optionalBool(const SyncJson &object, const char *key, bool fallback);
const SyncJson &requireObject(const SyncJson &value, const char *what);
// The texts of a list; absent or null reads as empty.
QStringList optionalTextList(const SyncJson &object, const char *key);

} // namespace syncjson

} // namespace kelmor
