/*
 * Answers the sync API: SyncServerApi::handle passes a request to Impl::route, which picks a
 * handler by method and path. Where a handler needs a signed-in caller, it resolves one from the
 * bearer token first and then works on one SQLite connection and a folder of blobs. Handlers
 * refuse by throwing ApiError, which handle turns into a status and a JSON text. Row changes from
 * push and from reviews meet in storeRow, whose rising revision numbers drive pull. Reviews also
 * leave a trail of versions, which applyEvent reads to accept a push made on a version that a
 * review has replaced.
 */
#include "sync_server_api.h"

#include "review_merge.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelmor::devserver {

namespace {

// A refusal: the status and the "detail" text of the answer.
struct ApiError {
    // Becomes the HTTP status. The struct does not derive from std::exception, so
    // SyncServerApi::handle needs a catch of its own for it; without that, a refusal would leave
    // handle uncaught.
    int status;
    QString detail;
};

// 536870912 bytes. A body of exactly this size is still taken, because blob refuses only what is
// larger.
constexpr qint64 kMaxBlobBytes = 512ll * 1024 * 1024;
// Both the page size when a pull names none and the most that a pull may ask for.
constexpr int kMaxPullLimit = 500;
// Counted in UTF-16 units by QString::size. The refusal texts in registerOrganization and
// changePassword spell out the 8, so they have to change together with this number.
constexpr int kMinPasswordLength = 8;

// Runs at each start; IF NOT EXISTS leaves the tables of an existing data folder as they are, so a
// column added here does not reach them by itself. The tables refer to each other's ids without
// foreign keys, so the code has to keep those links. The rows table holds just the latest version
// of a row, as JSON in data, and rows_feed serves pull, which filters by company and walks up
// server_rev. By contrast, review_trail can hold several versions of one row.
const char *const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_salt BLOB NOT NULL, password_hash BLOB NOT NULL,
  must_change_password INTEGER NOT NULL DEFAULT 0, last_org_id TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, org_id TEXT, device_id TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS orgs (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, inn TEXT, address TEXT, phone TEXT, email TEXT, website TEXT,
  brand_primary_color TEXT, brand_accent_color TEXT, logo_content_hash TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS memberships (
  account_id TEXT NOT NULL, org_id TEXT NOT NULL, role TEXT NOT NULL, status TEXT NOT NULL,
  created_at TEXT NOT NULL, PRIMARY KEY (account_id, org_id));
CREATE TABLE IF NOT EXISTS invites (
  code TEXT PRIMARY KEY, org_id TEXT NOT NULL, role TEXT NOT NULL, created_at TEXT NOT NULL, used_by TEXT);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY, account_id TEXT NOT NULL, org_id TEXT, name TEXT, platform TEXT, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS rows (
  org_id TEXT NOT NULL, tbl TEXT NOT NULL, id TEXT NOT NULL, server_rev INTEGER NOT NULL, data TEXT NOT NULL,
  PRIMARY KEY (org_id, tbl, id));
CREATE INDEX IF NOT EXISTS rows_feed ON rows (org_id, server_rev);
CREATE TABLE IF NOT EXISTS review_trail (
  org_id TEXT NOT NULL, tbl TEXT NOT NULL, id TEXT NOT NULL, server_rev INTEGER NOT NULL, held TEXT NOT NULL,
  PRIMARY KEY (org_id, tbl, id, server_rev));
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS blobs (hash TEXT PRIMARY KEY, size INTEGER NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reviews (
  org_id TEXT NOT NULL, document_id TEXT NOT NULL, status TEXT NOT NULL, sent_by TEXT, comment TEXT,
  decided_by TEXT, updated_at TEXT NOT NULL, PRIMARY KEY (org_id, document_id));
)";

std::string utf8(const QString &text) { return text.toStdString(); }
QString qtext(const Json &value) { return QString::fromStdString(value.get<std::string>()); }

// Lets an unset column reach the client as null instead of an empty text. A valid value goes out
// as text, even if the column held a number.
Json jsonOrNull(const QVariant &value)
{
    return value.isValid() ? Json(utf8(value.toString())) : Json(nullptr);
}

// Any role other than the two tested gets the engineer's label, so a new role needs a case here as
// well as in isKnownRole.
QString roleLabel(const QString &role)
{
    if (role == QLatin1String("admin"))
        return QStringLiteral("Администратор");
    if (role == QLatin1String("manager"))
        return QStringLiteral("Менеджер");
    return QStringLiteral("Инженер");
}

// Filters the roles that come from a request. The role columns have no constraint in the schema,
// so an unknown text stored there would simply match none of the tests in adminCaller and
// reviewerCaller.
bool isKnownRole(const QString &role)
{
    return role == QLatin1String("admin") || role == QLatin1String("manager") || role == QLatin1String("engineer");
}

// Accounts are found by exact comparison, so an email has to pass through here before it is stored
// or searched; capitals or outer spaces would otherwise make a second account.
QString normalizedEmail(const QString &email) { return email.trimmed().toLower(); }

bool looksLikeEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // With the @ at index 4, the next dot must stand at index 6 or later, so that the domain has
    // at least one character before it. A missing @ or dot gives -1 and fails its comparison.
    return at > 0 && email.indexOf(QLatin1Char('.'), at) > at + 1 && !email.endsWith(QLatin1Char('.')) &&
           !email.contains(QLatin1Char(' '));
}

// Takes the leading digits one per weight, so the text must consist of digits and have at least as
// many as there are weights; isValidInn checks both before calling.
int innDigit(const QString &digits, std::initializer_list<int> weights)
{
    int sum = 0;
    int i = 0;
    for (int weight : weights)
        sum += digits.at(i++).digitValue() * weight;
    // The second remainder turns 10 into 0, since a control digit is a single figure.
    return sum % 11 % 10;
}

// The published control-digit rule of Russian taxpayer numbers.
bool isValidInn(const QString &inn)
{
    // The pattern keeps digitValue from meeting anything but 0 to 9. An example with ten digits:
    // 123456789 under the weights below sums to 279, and 279 % 11 is 4, so 1234567894 passes and
    // 1234567890 fails.
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    if (!digitsOnly.match(inn).hasMatch())
        return false;
    if (inn.size() == 10)
        return innDigit(inn, {2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(9).digitValue();
    // Twelve digits end in two control digits. The second sum has eleven weights because it
    // includes the first control digit, at index 10.
    if (inn.size() == 12)
        return innDigit(inn, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(10).digitValue() &&
               innDigit(inn, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn.at(11).digitValue();
    return false;
}

// Draws each character separately from the system generator. bounded excludes its upper limit, so
// the index stays inside the alphabet, which must not be empty.
QString randomText(int length, const QString &alphabet)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))));
    return text;
}

// 32 random bytes become 43 characters of base64url without padding, a form that needs no escaping
// in a header.
QString newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 32 / 4 = 8 words fill the buffer exactly. A length
    // that is not a multiple of 4 would leave its last bytes uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The sessions table is keyed by this digest and does not hold the token itself, so a lost token
// cannot be read back, only replaced by a new session. There is no salt, because authenticate must
// get the same key from the same token each time.
QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Capital letters are refused: the text is compared with the lower-case output of toHex and serves
// as a file name in the blob folder.
bool isContentHashText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// Gathers the differences of all bytes before deciding, so the running time does not depend on
// where the first one stands. Only unequal lengths return early.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

// The signed-in caller of a request.
struct Caller {
    // Lets logout delete exactly the session that made the request.
    QString tokenHash;
    QString accountId;
    QString email;
    bool mustChangePassword = false;
    // Empty after a join request by INN, or after a login without an active membership. Such a
    // session can still manage the account, but companyCaller refuses it.
    std::optional<QString> orgId;
    std::optional<QString> deviceId;
    // Filled by companyCaller; after authenticate alone it is still empty.
    QString role; // in orgId, when bound and active
};

} // namespace

// Owns the state that all handlers share: the options, one database connection and the blob
// folder. No handler takes a lock, and several read first and write later (emailTaken, then
// createAccount), so they count on requests being handled one after another.
struct SyncServerApi::Impl {
    ServerOptions options;
    std::unique_ptr<SqlConnection> db;
    QDir blobDir;

    // The order matters: mkpath creates the data folder along with the blobs folder in it, and
    // only then can SQLite create its file there. A failure throws out of the constructor, so no
    // half-built server is left to answer requests.
    explicit Impl(ServerOptions opts) : options(std::move(opts))
    {
        QDir dir(options.dataDirectory);
        if (!dir.mkpath(QStringLiteral("blobs")))
            throw std::runtime_error("Cannot create the server's data folder");
        blobDir = QDir(dir.filePath(QStringLiteral("blobs")));
        db = SqlConnection::open(dir.filePath(QStringLiteral("sync_server.sqlite")));
        db->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // WAL keeps the file sound on a crash; NORMAL spares an fsync per push batch.
        db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        db->exec(QString::fromLatin1(kSchema));
    }

    // The callback is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    void notice(const QString &text) const
    {
        if (options.notice)
            options.notice(text);
    }

    // ---- helpers -------------------------------------------------------------------

    static Json parseBody(const ServerRequest &request)
    {
        // A missing body counts as {}, so handlers whose fields are all optional can be called
        // without one; createInvite then makes an engineer's code.
        if (request.body.trimmed().isEmpty())
            return Json::object();
        // With exceptions switched off, bad JSON comes back as a discarded value. The client thus
        // gets a 422 and not the 500 that handle gives for a std::exception.
        Json json = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
        if (json.is_discarded() || !json.is_object())
            throw ApiError{422, QStringLiteral("Body must be a JSON object")};
        return json;
    }

    // Only presence and type are checked: an empty text passes, and the handler has to refuse it
    // where it matters.
    static QString requiredText(const Json &body, const char *key)
    {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string())
            throw ApiError{422, QStringLiteral("Field \"%1\" is required").arg(QLatin1String(key))};
        return qtext(*it);
    }

    // A missing field and an explicit null both read as nullopt. Where the difference counts, as
    // in updateCompanyProfile, the handler tests body.contains first. A value of another type is
    // refused rather than ignored.
    static std::optional<QString> optionalText(const Json &body, const char *key)
    {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            throw ApiError{422, QStringLiteral("Field \"%1\" must be a text").arg(QLatin1String(key))};
        return qtext(*it);
    }

    // The first call inserts 1 and each later one adds 1. One counter serves all companies, so a
    // company may see gaps (say 4, 7, 8), but its numbers still rise, which is what the cursor of
    // pull needs. Push and the review handlers get here inside their transaction, together with
    // the write that uses the number.
    qint64 nextRevision()
    {
        db->execute(QStringLiteral("INSERT INTO counters (name, value) VALUES ('server_rev', 1) "
                                   "ON CONFLICT(name) DO UPDATE SET value = value + 1"));
        return db->scalar(QStringLiteral("SELECT value FROM counters WHERE name = 'server_rev'")).toLongLong();
    }

    // The round count comes from the options and is not stored beside the hash. Starting the
    // server on an existing data folder with another passwordRounds would therefore make the
    // stored passwords stop matching.
    QByteArray passwordHash(const QString &password, const QByteArray &salt) const
    {
        return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                  options.passwordRounds, 32);
    }

    // Expects a normalized email that emailTaken did not find; a duplicate would run into the
    // UNIQUE column instead of giving a 409. mustChange marks a password that the server made up,
    // and requirePasswordChanged then refuses the account until changePassword has run.
    QString createAccount(const QString &email, const QString &password, bool mustChange)
    {
        // 16 bytes are four 32-bit words, the unit fillRange counts in. With a salt per account,
        // equal passwords give different hashes.
        QByteArray salt(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
        const QString id = newUuidV4();
        db->execute(QStringLiteral("INSERT INTO accounts (id, email, password_salt, password_hash, "
                                   "must_change_password, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, email, salt, passwordHash(password, salt), mustChange ? 1 : 0, localIsoNow()});
        return id;
    }

    // Each new password gets a new salt. Clearing must_change_password in the same statement is
    // what lifts the 403 of requirePasswordChanged.
    void setPassword(const QString &accountId, const QString &password)
    {
        QByteArray salt(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
        db->execute(QStringLiteral("UPDATE accounts SET password_salt = ?, password_hash = ?, "
                                   "must_change_password = 0 WHERE id = ?"),
                    {salt, passwordHash(password, salt), accountId});
    }

    // The result is invalid when no line matches, so selecting the constant 1 is enough to test
    // for existence.
    bool emailTaken(const QString &email)
    {
        return db->scalar(QStringLiteral("SELECT 1 FROM accounts WHERE email = ?"), {email}).isValid();
    }

    // The inn has to come from checkedInn: the schema does not make it unique, while joinByInn
    // takes the first company found for a number. Values that are absent are bound as null
    // variants, not as empty texts.
    QString createOrg(const QString &name, const std::optional<QString> &inn, const std::optional<QString> &phone,
                      const std::optional<QString> &email)
    {
        const QString id = newUuidV4();
        db->execute(QStringLiteral("INSERT INTO orgs (id, name, inn, phone, email, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, name, inn ? QVariant(*inn) : QVariant(), phone ? QVariant(*phone) : QVariant(),
                     email ? QVariant(*email) : QVariant(), localIsoNow()});
        return id;
    }

    // Inserts or overwrites the one membership that an account can have in a company. created_at
    // is left out of the update, so a person who comes back keeps the first date, and login and
    // companies sort by that date.
    void setMembership(const QString &accountId, const QString &orgId, const QString &role, const QString &status)
    {
        db->execute(QStringLiteral("INSERT INTO memberships (account_id, org_id, role, status, created_at) "
                                   "VALUES (?, ?, ?, ?, ?) ON CONFLICT(account_id, org_id) DO UPDATE SET "
                                   "role = excluded.role, status = excluded.status"),
                    {accountId, orgId, role, status, localIsoNow()});
    }

    std::optional<SqlRow> membership(const QString &accountId, const QString &orgId)
    {
        return db->queryOne(QStringLiteral("SELECT role, status FROM memberships WHERE account_id = ? AND org_id = ?"),
                            {accountId, orgId});
    }

    // Pending, rejected and ended memberships count as none here, although their lines remain in
    // the table.
    bool isActiveMember(const QString &accountId, const QString &orgId)
    {
        const auto row = membership(accountId, orgId);
        return row && row->text(QStringLiteral("status")) == QLatin1String("active");
    }

    // Needs a row that joins the company with the caller's own role (o.*, m.role), as companies
    // and currentCompany select it. The role describes the caller, not the company, so the result
    // must not be reused for another account.
    Json companyJson(const SqlRow &row)
    {
        const QString role = row.text(QStringLiteral("role"));
        Json json = Json::object();
        json["org_id"] = utf8(row.text(QStringLiteral("id")));
        json["name"] = utf8(row.text(QStringLiteral("name")));
        json["inn"] = jsonOrNull(row.value(QStringLiteral("inn")));
        // The two flags exclude each other: an administrator has is_manager false, although
        // reviewerCaller lets both roles review.
        json["is_admin"] = role == QLatin1String("admin");
        json["is_manager"] = role == QLatin1String("manager");
        json["role"] = utf8(role);
        json["role_label"] = utf8(roleLabel(role));
        for (const char *key : {"address", "phone", "email", "website", "brand_primary_color", "brand_accent_color"})
            json[key] = jsonOrNull(row.value(QString::fromLatin1(key)));
        json["has_logo"] = !row.isNull(QStringLiteral("logo_content_hash"));
        json["logo_content_hash"] = jsonOrNull(row.value(QStringLiteral("logo_content_hash")));
        return json;
    }

    Json companies(const QString &accountId, const QString &status)
    {
        Json list = Json::array();
        for (const SqlRow &row : db->query(QStringLiteral("SELECT o.*, m.role FROM memberships m JOIN orgs o ON "
                                                          "o.id = m.org_id WHERE m.account_id = ? AND m.status = ? "
                                                          "ORDER BY m.created_at, o.name"),
                                           {accountId, status})) {
            // An applicant who is not accepted yet gets the company's id and name and the role
            // asked for, but not its contacts or branding.
            if (status == QLatin1String("active")) {
                list.push_back(companyJson(row));
            } else {
                Json pending = Json::object();
                pending["org_id"] = utf8(row.text(QStringLiteral("id")));
                pending["name"] = utf8(row.text(QStringLiteral("name")));
                pending["role"] = utf8(row.text(QStringLiteral("role")));
                pending["role_label"] = utf8(roleLabel(row.text(QStringLiteral("role"))));
                list.push_back(pending);
            }
        }
        return list;
    }

    // Issues a new session token for the account, bound to a company and device or not.
    Json issueSession(const QString &accountId, std::optional<QString> orgId, std::optional<QString> deviceId)
    {
        // The plain token exists only in this answer, since the table gets its hash. Earlier
        // sessions are left alone, so after selecting a company or registering a device the client
        // has to go on with the new token to work under the new binding.
        const QString token = newToken();
        db->execute(QStringLiteral("INSERT INTO sessions (token_hash, account_id, org_id, device_id, created_at) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {tokenHash(token), accountId, orgId ? QVariant(*orgId) : QVariant(),
                     deviceId ? QVariant(*deviceId) : QVariant(), localIsoNow()});
        // Remembered for login, which returns to this company as long as the membership is active.
        if (orgId)
            db->execute(QStringLiteral("UPDATE accounts SET last_org_id = ? WHERE id = ?"), {*orgId, accountId});
        const bool mustChange =
            db->scalar(QStringLiteral("SELECT must_change_password FROM accounts WHERE id = ?"), {accountId})
                .toLongLong() == 1;
        Json json = Json::object();
        json["access_token"] = utf8(token);
        // Without a company the answer lacks user_id and org_id altogether, rather than giving
        // null. user_id repeats the account id, as there is no separate id per company.
        if (orgId) {
            json["user_id"] = utf8(accountId);
            json["org_id"] = utf8(*orgId);
        }
        json["account_id"] = utf8(accountId);
        if (deviceId)
            json["device_id"] = utf8(*deviceId);
        json["must_change_password"] = mustChange;
        json["companies"] = companies(accountId, QStringLiteral("active"));
        json["pending"] = companies(accountId, QStringLiteral("pending"));
        return json;
    }

    Json accountJson(const QString &accountId)
    {
        const auto account =
            db->queryOne(QStringLiteral("SELECT email, must_change_password FROM accounts WHERE id = ?"), {accountId});
        Json json = Json::object();
        json["account_id"] = utf8(accountId);
        json["email"] = utf8(account ? account->text(QStringLiteral("email")) : QString());
        // A constant, as no handler verifies an email.
        json["email_verified"] = false;
        json["must_change_password"] = account && account->flag(QStringLiteral("must_change_password"));
        json["companies"] = companies(accountId, QStringLiteral("active"));
        json["pending"] = companies(accountId, QStringLiteral("pending"));
        return json;
    }

    // ---- who is calling --------------------------------------------------------------

    Caller authenticate(const ServerRequest &request)
    {
        // The scheme is matched with its exact capitals and one space. "Bearer " has 7 characters,
        // so a header of size 7 carries an empty token, and mid(7) is the token itself.
        const QByteArray header = request.header("Authorization");
        if (!header.startsWith("Bearer ") || header.size() <= 7)
            throw ApiError{401, QStringLiteral("Not authenticated")};
        const QString hash = tokenHash(QString::fromUtf8(header.mid(7)));
        // A token that was logged out looks like one that never existed, because logout deletes
        // its line. The join reads must_change_password as it stands now, so a password change
        // also counts for sessions that are already open.
        const auto row = db->queryOne(QStringLiteral("SELECT s.account_id, s.org_id, s.device_id, a.email, "
                                                     "a.must_change_password FROM sessions s JOIN accounts a ON "
                                                     "a.id = s.account_id WHERE s.token_hash = ?"),
                                      {hash});
        if (!row)
            throw ApiError{401, QStringLiteral("Not authenticated")};
        Caller caller;
        caller.tokenHash = hash;
        caller.accountId = row->text(QStringLiteral("account_id"));
        caller.email = row->text(QStringLiteral("email"));
        caller.mustChangePassword = row->flag(QStringLiteral("must_change_password"));
        if (!row->isNull(QStringLiteral("org_id")))
            caller.orgId = row->text(QStringLiteral("org_id"));
        if (!row->isNull(QStringLiteral("device_id")))
            caller.deviceId = row->text(QStringLiteral("device_id"));
        return caller;
    }

    // Handlers call this themselves after authenticate. Logout, the account view and
    // changePassword leave it out; if changePassword had it, a temporary password could not be
    // replaced.
    static void requirePasswordChanged(const Caller &caller)
    {
        if (caller.mustChangePassword)
            throw ApiError{403, QStringLiteral("Password change required: replace the temporary password first")};
    }

    // A caller working in its session's company.
    Caller companyCaller(const ServerRequest &request)
    {
        // The checks decide the answer by their order: a temporary password gives 403, a session
        // without a company 403, and a membership that is not active 401 with the text
        // membership_ended. The membership is read on each request because the session line
        // outlives it, so this is where a removed member is stopped.
        Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        if (!caller.orgId)
            throw ApiError{403, QStringLiteral("No company selected")};
        const auto member = membership(caller.accountId, *caller.orgId);
        if (!member || member->text(QStringLiteral("status")) != QLatin1String("active"))
            throw ApiError{401, QStringLiteral("membership_ended")};
        // Read from the membership and not kept in the session, so a changed role counts from the
        // next request.
        caller.role = member->text(QStringLiteral("role"));
        return caller;
    }

    // Builds on companyCaller, so the right holds for the company the session is bound to and for
    // no other one where the person has a membership.
    Caller adminCaller(const ServerRequest &request)
    {
        Caller caller = companyCaller(request);
        if (caller.role != QLatin1String("admin"))
            throw ApiError{403, QStringLiteral("Only a company administrator may do this")};
        return caller;
    }

    // Managers may review as well as administrators. The handlers pass on the orgId of this
    // caller, which limits them to documents of the session's company.
    Caller reviewerCaller(const ServerRequest &request)
    {
        Caller caller = companyCaller(request);
        if (caller.role != QLatin1String("admin") && caller.role != QLatin1String("manager"))
            throw ApiError{403, QStringLiteral("Not allowed to review documents")};
        return caller;
    }

    // ---- accounts ------------------------------------------------------------------

    Json signup(const ServerRequest &request)
    {
        // The server makes up the password and marks it temporary, so handlers that call
        // requirePasswordChanged answer 403 until it is replaced. No mail goes out: the password
        // is in the answer and is passed to notice.
        const Json body = parseBody(request);
        const QString email = normalizedEmail(requiredText(body, "email"));
        if (!looksLikeEmail(email))
            throw ApiError{422, QStringLiteral("Invalid email")};
        if (emailTaken(email))
            throw ApiError{409, QStringLiteral("Email already registered")};
        // The alphabet has no 0, 1, I, O, i, l or o, which are easy to confuse when a person types
        // the password from a screen.
        const QString password = randomText(12, QStringLiteral("abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
        const QString id = createAccount(email, password, true);
        notice(QStringLiteral("Temporary password for %1: %2").arg(email, password));
        Json json = Json::object();
        json["account_id"] = utf8(id);
        json["temp_password"] = utf8(password);
        json["email_sent"] = false;
        return json;
    }

    Json registerOrganization(const ServerRequest &request)
    {
        const Json body = parseBody(request);
        const QString code = optionalText(body, "bootstrap_token").value_or(QString());
        // An empty registrationCode closes registration altogether; without this test a missing
        // bootstrap_token would equal it. The code is checked before the other fields, so the 409
        // for a known email is given only to a caller who has the code.
        if (options.registrationCode.isEmpty() ||
            !constantTimeEquals(code.toUtf8(), options.registrationCode.toUtf8()))
            throw ApiError{403, QStringLiteral("Invalid registration code")};
        const QString email = normalizedEmail(optionalText(body, "email").value_or(QString()));
        const QString password = optionalText(body, "password").value_or(QString());
        const QString orgName = optionalText(body, "org_name").value_or(QString()).trimmed();
        // One refusal covers all three fields. The name is trimmed above, so spaces alone count as
        // empty; the password is not trimmed.
        if (!looksLikeEmail(email) || password.size() < kMinPasswordLength || orgName.isEmpty())
            throw ApiError{422, QStringLiteral("Check the fields: a valid email and a password of 8 characters")};
        if (emailTaken(email))
            throw ApiError{409, QStringLiteral("Email already registered")};
        // The three writes belong together: an account alone would block its email for a second
        // try, and a company alone would have no administrator. The password is not marked
        // temporary, because the caller chose it.
        return db->transaction([&] {
            const QString accountId = createAccount(email, password, false);
            const QString orgId = createOrg(orgName, std::nullopt, std::nullopt, email);
            setMembership(accountId, orgId, QStringLiteral("admin"), QStringLiteral("active"));
            Json json = Json::object();
            json["org_id"] = utf8(orgId);
            json["user_id"] = utf8(accountId);
            return json;
        });
    }

    Json login(const ServerRequest &request)
    {
        const Json body = parseBody(request);
        const QString email = normalizedEmail(optionalText(body, "email").value_or(QString()));
        const QString password = optionalText(body, "password").value_or(QString());
        const auto account = db->queryOne(
            QStringLiteral("SELECT id, password_salt, password_hash, last_org_id FROM accounts WHERE email = ?"),
            {email});
        // An unknown email and a wrong password give the same answer. The short circuit is needed,
        // since the salt can be read only when there is an account.
        if (!account ||
            !constantTimeEquals(passwordHash(password, account->value(QStringLiteral("password_salt")).toByteArray()),
                                account->value(QStringLiteral("password_hash")).toByteArray()))
            throw ApiError{401, QStringLiteral("Invalid email or password")};
        const QString accountId = account->text(QStringLiteral("id"));
        std::optional<QString> orgId;
        const QString last = account->text(QStringLiteral("last_org_id"));
        // The company used last wins if the membership is still active; otherwise the active one
        // with the oldest date is taken, and with none the session has no company. Example: B was
        // used last but has ended, and A and C are active in that order of dates, so the session
        // opens in A.
        if (!last.isEmpty() && isActiveMember(accountId, last)) {
            orgId = last;
        } else {
            const QVariant first = db->scalar(QStringLiteral("SELECT org_id FROM memberships WHERE account_id = ? AND "
                                                             "status = 'active' ORDER BY created_at LIMIT 1"),
                                              {accountId});
            if (first.isValid())
                orgId = first.toString();
        }
        return issueSession(accountId, orgId, std::nullopt);
    }

    ServerResponse logout(const ServerRequest &request, bool everywhere)
    {
        // Deleting the line is all there is to it: the next request with that token finds nothing
        // in authenticate. The 204 has no body, so this returns a whole ServerResponse and not the
        // Json that route wraps in a 200.
        const Caller caller = authenticate(request);
        if (everywhere)
            db->execute(QStringLiteral("DELETE FROM sessions WHERE account_id = ?"), {caller.accountId});
        else
            db->execute(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {caller.tokenHash});
        return ServerResponse{204, QByteArray(), QByteArray()};
    }

    Json changePassword(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        const Json body = parseBody(request);
        // A missing new_password reads as empty and gets the same 422 as a short one. The answer
        // is built after the write and so already shows must_change_password as false.
        const QString password = optionalText(body, "new_password").value_or(QString());
        if (password.size() < kMinPasswordLength)
            throw ApiError{422, QStringLiteral("Password must be at least 8 characters")};
        setPassword(caller.accountId, password);
        return accountJson(caller.accountId);
    }

    // ---- companies and memberships ---------------------------------------------------

    std::optional<QString> checkedInn(const std::optional<QString> &raw, const std::optional<QString> &exceptOrg)
    {
        // Blank means no number at all, so any number of companies may go without one; the test
        // for duplicates applies to real numbers.
        if (!raw || raw->trimmed().isEmpty())
            return std::nullopt;
        const QString inn = raw->trimmed();
        if (!isValidInn(inn))
            throw ApiError{422, QStringLiteral("Invalid INN")};
        // IS NOT treats NULL as a value: with exceptOrg empty, the condition reads id IS NOT NULL
        // and excludes no company, whereas <> would compare with NULL and find nothing. With
        // exceptOrg set, a company may save its own number again.
        const QVariant other = db->scalar(QStringLiteral("SELECT id FROM orgs WHERE inn = ? AND id IS NOT ?"),
                                          {inn, exceptOrg ? QVariant(*exceptOrg) : QVariant()});
        if (other.isValid())
            throw ApiError{409, QStringLiteral("Company with this INN already exists")};
        return inn;
    }

    Json createCompany(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        const Json body = parseBody(request);
        const QString name = optionalText(body, "name").value_or(QString()).trimmed();
        if (name.isEmpty())
            throw ApiError{422, QStringLiteral("Company name is required")};
        // Checked before createOrg, so a refused number leaves no company behind.
        const std::optional<QString> inn = checkedInn(optionalText(body, "inn"), std::nullopt);
        const QString orgId = createOrg(name, inn, optionalText(body, "contact_phone"), optionalText(body, "contact_email"));
        // The caller is administrator at once, but the session stays as it was. The answer has no
        // token, so the client calls select-company next to work in the new company.
        setMembership(caller.accountId, orgId, QStringLiteral("admin"), QStringLiteral("active"));
        Json json = Json::object();
        json["account_id"] = utf8(caller.accountId);
        json["org_id"] = utf8(orgId);
        json["user_id"] = utf8(caller.accountId);
        return json;
    }

    Json selectCompany(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        const QString orgId = requiredText(parseBody(request), "org_id");
        if (!isActiveMember(caller.accountId, orgId))
            throw ApiError{403, QStringLiteral("Not a member of this company")};
        // The new session is bound to the company alone; it has no device until registerDevice is
        // called with it.
        return issueSession(caller.accountId, orgId, std::nullopt);
    }

    Json registerDevice(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        const Json body = parseBody(request);
        // Each call makes a new device, even for the same name and platform. Texts that are too
        // long are cut to 200 and 40 characters instead of being refused.
        const QString id = newUuidV4();
        db->execute(QStringLiteral("INSERT INTO devices (id, account_id, org_id, name, platform, created_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {id, caller.accountId, caller.orgId ? QVariant(*caller.orgId) : QVariant(),
                     optionalText(body, "name").value_or(QString()).left(200),
                     optionalText(body, "platform").value_or(QString()).left(40), localIsoNow()});
        // Carries over the session's company, while selectCompany does not carry over a device. A
        // client that needs both therefore selects the company first and registers the device
        // after that.
        return issueSession(caller.accountId, caller.orgId, id);
    }

    Json joinByInn(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        const QString inn = requiredText(parseBody(request), "inn").trimmed();
        if (!isValidInn(inn))
            throw ApiError{422, QStringLiteral("Invalid INN")};
        const QVariant orgId = db->scalar(QStringLiteral("SELECT id FROM orgs WHERE inn = ?"), {inn});
        if (!orgId.isValid())
            throw ApiError{404, QStringLiteral("No company with this INN")};
        // Only an ended membership may be asked for again; a pending, active or rejected one gives
        // 409. The request is for the engineer's role, which an administrator can change in
        // decideMembership.
        const auto existing = membership(caller.accountId, orgId.toString());
        if (existing && existing->text(QStringLiteral("status")) != QLatin1String("ended"))
            throw ApiError{409, QStringLiteral("Request already sent or already a member")};
        setMembership(caller.accountId, orgId.toString(), QStringLiteral("engineer"), QStringLiteral("pending"));
        // The session in the answer has no company, even if the caller came with one. Its pending
        // list already shows the new request.
        return issueSession(caller.accountId, std::nullopt, std::nullopt);
    }

    Json joinByInvite(const ServerRequest &request)
    {
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        const QString code = requiredText(parseBody(request), "code").trimmed();
        // used_by doubles as the mark of a used code: once an account stands there, the code is no
        // longer found and gets the same 404 as one that never existed.
        const auto invite =
            db->queryOne(QStringLiteral("SELECT org_id, role FROM invites WHERE code = ? AND used_by IS NULL"), {code});
        if (!invite)
            throw ApiError{404, QStringLiteral("Invitation not found, used or expired")};
        const QString orgId = invite->text(QStringLiteral("org_id"));
        return db->transaction([&] {
            db->execute(QStringLiteral("UPDATE invites SET used_by = ? WHERE code = ?"), {caller.accountId, code});
            // An active member keeps the present role: an administrator who enters an engineer's
            // code stays administrator, though the code is used up. A pending, rejected or ended
            // membership becomes active with the invitation's role.
            if (!isActiveMember(caller.accountId, orgId))
                setMembership(caller.accountId, orgId, invite->text(QStringLiteral("role")), QStringLiteral("active"));
            return issueSession(caller.accountId, orgId, std::nullopt);
        });
    }

    Json updateCompanyProfile(const ServerRequest &request)
    {
        const Caller caller = adminCaller(request);
        const Json body = parseBody(request);
        // The two lists must grow in step, because the placeholders are bound by position:
        // {"name": "X", "phone": ""} gives "name = ?, phone = ?" with X and a null, followed by
        // the company id for the WHERE. The checks that throw all come before the single UPDATE,
        // so one refused field changes nothing.
        QStringList assignments;
        SqlParams params;
        // A null name is ignored like a missing one, while for the fields below a null or an empty
        // text clears the column.
        if (const auto name = optionalText(body, "name")) {
            if (name->trimmed().isEmpty())
                throw ApiError{422, QStringLiteral("Company name is required")};
            assignments.append(QStringLiteral("name = ?"));
            params.append(name->trimmed());
        }
        if (body.contains("inn")) {
            assignments.append(QStringLiteral("inn = ?"));
            const std::optional<QString> inn = checkedInn(optionalText(body, "inn"), caller.orgId);
            params.append(inn ? QVariant(*inn) : QVariant());
        }
        // Column names come from this fixed list only.
        for (const char *key : {"address", "phone", "email", "website", "brand_primary_color", "brand_accent_color"}) {
            if (!body.contains(key))
                continue;
            const std::optional<QString> value = optionalText(body, key);
            assignments.append(QStringLiteral("%1 = ?").arg(QLatin1String(key)));
            params.append(value && !value->isEmpty() ? QVariant(*value) : QVariant());
        }
        // A body without any known field would give an empty SET list, which is not valid SQL. It
        // just gets the current profile back.
        if (!assignments.isEmpty()) {
            params.append(*caller.orgId);
            db->execute(QStringLiteral("UPDATE orgs SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))),
                        params);
        }
        return currentCompany(caller);
    }

    // The row is used without a test, so the caller has to come from companyCaller, which has
    // already found the membership and set orgId.
    Json currentCompany(const Caller &caller)
    {
        const auto row = db->queryOne(QStringLiteral("SELECT o.*, m.role FROM orgs o JOIN memberships m ON "
                                                     "m.org_id = o.id AND m.account_id = ? WHERE o.id = ?"),
                                      {caller.accountId, *caller.orgId});
        return companyJson(*row);
    }

    Json setCompanyLogo(const ServerRequest &request)
    {
        const Caller caller = adminCaller(request);
        const QString hash = requiredText(parseBody(request), "content_hash");
        if (!isContentHashText(hash))
            throw ApiError{422, QStringLiteral("content_hash must be a SHA-256 in lower-case hex")};
        // The picture is uploaded through /blobs first and is only named here by its hash.
        if (!db->scalar(QStringLiteral("SELECT 1 FROM blobs WHERE hash = ?"), {hash}).isValid())
            throw ApiError{404, QStringLiteral("Logo file not uploaded")};
        db->execute(QStringLiteral("UPDATE orgs SET logo_content_hash = ? WHERE id = ?"), {hash, *caller.orgId});
        Json json = Json::object();
        json["logo_content_hash"] = utf8(hash);
        return json;
    }

    Json clearCompanyLogo(const ServerRequest &request)
    {
        const Caller caller = adminCaller(request);
        // Only the link goes. The blob stays, because blobs are kept by content without an owner
        // and another company may show the same file.
        db->execute(QStringLiteral("UPDATE orgs SET logo_content_hash = NULL WHERE id = ?"), {*caller.orgId});
        Json json = Json::object();
        json["status"] = "ok";
        return json;
    }

    Json createInvite(const ServerRequest &request)
    {
        const Caller caller = adminCaller(request);
        const QString role = optionalText(parseBody(request), "role").value_or(QStringLiteral("engineer"));
        if (!isKnownRole(role))
            throw ApiError{422, QStringLiteral("Unknown role")};
        const QString code = randomText(10, QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"));
        db->execute(QStringLiteral("INSERT INTO invites (code, org_id, role, created_at) VALUES (?, ?, ?, ?)"),
                    {code, *caller.orgId, role, localIsoNow()});
        // The code goes to notice as well as into the answer; main.cpp prints it on stdout, where
        // whoever runs the server can pass it on.
        notice(QStringLiteral("Invitation code for company %1: %2").arg(*caller.orgId, code));
        Json json = Json::object();
        json["code"] = utf8(code);
        json["role"] = utf8(role);
        return json;
    }

    Json membershipRequests(const ServerRequest &request)
    {
        const Caller caller = adminCaller(request);
        Json list = Json::array();
        // Sorted by the date of the membership line, oldest first. An ended member who asks again
        // keeps the old date (see setMembership) and so can stand before newer applicants.
        for (const SqlRow &row : db->query(QStringLiteral("SELECT a.id, a.email, m.role, m.created_at FROM memberships m "
                                                          "JOIN accounts a ON a.id = m.account_id WHERE m.org_id = ? "
                                                          "AND m.status = 'pending' ORDER BY m.created_at"),
                                           {*caller.orgId})) {
            Json item = Json::object();
            item["account_id"] = utf8(row.text(QStringLiteral("id")));
            item["email"] = utf8(row.text(QStringLiteral("email")));
            item["role"] = utf8(row.text(QStringLiteral("role")));
            item["created_at"] = utf8(row.text(QStringLiteral("created_at")));
            list.push_back(item);
        }
        Json json = Json::object();
        json["requests"] = list;
        return json;
    }

    Json decideMembership(const ServerRequest &request, const QString &accountId)
    {
        const Caller caller = adminCaller(request);
        const Json body = parseBody(request);
        // approve has to be a real JSON boolean: 1 or "true" gets a 422 instead of being guessed
        // at.
        const auto approve = body.find("approve");
        if (approve == body.end() || !approve->is_boolean())
            throw ApiError{422, QStringLiteral("Field \"approve\" must be true or false")};
        const auto existing = membership(accountId, *caller.orgId);
        // Deciding works once per request: after it the status is active or rejected, and a second
        // decision gets the 404.
        if (!existing || existing->text(QStringLiteral("status")) != QLatin1String("pending"))
            throw ApiError{404, QStringLiteral("No such request")};
        // The administrator may grant another role than the one asked for. The role is checked and
        // stored on a refusal too.
        const QString role = optionalText(body, "role").value_or(existing->text(QStringLiteral("role")));
        if (!isKnownRole(role))
            throw ApiError{422, QStringLiteral("Unknown role")};
        const QString status = approve->get<bool>() ? QStringLiteral("active") : QStringLiteral("rejected");
        setMembership(accountId, *caller.orgId, role, status);
        Json json = Json::object();
        json["status"] = utf8(status);
        return json;
    }

    Json endMembership(const ServerRequest &request, const QString &accountId)
    {
        const Caller caller = adminCaller(request);
        if (!membership(accountId, *caller.orgId))
            throw ApiError{404, QStringLiteral("Not a member")};
        // The line is kept with the status ended, so that joinByInn or an invitation can revive
        // it. Sessions are not touched; companyCaller refuses them at the next request that needs
        // the company.
        db->execute(QStringLiteral("UPDATE memberships SET status = 'ended' WHERE account_id = ? AND org_id = ?"),
                    {accountId, *caller.orgId});
        Json json = Json::object();
        json["status"] = "ended";
        return json;
    }

    // Text that does not parse comes back as a discarded value, neither as nullopt nor as an
    // exception. contains answers false on it, so callers test for a key before they read it.
    std::optional<Json> storedRow(const QString &orgId, const QString &table, const QString &id)
    {
        const QVariant data = db->scalar(QStringLiteral("SELECT data FROM rows WHERE org_id = ? AND tbl = ? AND id = ?"),
                                         {orgId, table, id});
        if (!data.isValid())
            return std::nullopt;
        return Json::parse(data.toString().toStdString(), nullptr, false);
    }

    // ---- review trail ----------------------------------------------------------------
    //
    // A review write (writeReview) makes a version of a document's row that no device asked
    // for, so a device that edited its copy meanwhile pushes on an older version. For each
    // version since the row's last device write, the trail keeps what a device whose copy
    // stands there may hold in the review columns ({column: [values]}). A push on a version
    // on the trail is taken, and each review column it left as its device held it keeps the
    // server's value (withReviewKept); a push on a version that another device's write
    // replaced is on no trail and stays a conflict.

    std::optional<Json> heldAt(const QString &orgId, const QString &table, const QString &id, qint64 revision)
    {
        // An entry that is not an object counts as missing, and applyEvent then falls back to
        // comparing revisions.
        const QVariant held = db->scalar(QStringLiteral("SELECT held FROM review_trail WHERE org_id = ? AND tbl = ? "
                                                        "AND id = ? AND server_rev = ?"),
                                         {orgId, table, id, revision});
        if (!held.isValid())
            return std::nullopt;
        Json json = Json::parse(held.toString().toStdString(), nullptr, false);
        return json.is_object() ? std::optional<Json>(std::move(json)) : std::nullopt;
    }

    // held has the form that reviewValuesOf and heldAfterPush build; withReviewKept gets it back
    // through heldAt.
    void recordHeld(const QString &orgId, const QString &table, const QString &id, qint64 revision, const Json &held)
    {
        db->execute(QStringLiteral("INSERT INTO review_trail (org_id, tbl, id, server_rev, held) VALUES (?, ?, ?, ?, ?) "
                                   "ON CONFLICT(org_id, tbl, id, server_rev) DO UPDATE SET held = excluded.held"),
                    {orgId, table, id, revision, QString::fromStdString(held.dump())});
    }

    // Removes the entries of every version of the row, so it has to run before the entry of a new
    // version is recorded, as it does in applyEvent.
    void clearTrail(const QString &orgId, const QString &table, const QString &id)
    {
        db->execute(QStringLiteral("DELETE FROM review_trail WHERE org_id = ? AND tbl = ? AND id = ?"),
                    {orgId, table, id});
    }

    // ---- approval queue ------------------------------------------------------------

    // The stored document takes the review's values (of kReviewColumns) as a new version
    // of its row, which the devices pull like any other change; a device that edited its
    // copy meanwhile may still push on the version before (see the review trail).
    void writeReview(const QString &orgId, const QString &documentId, const Json &values)
    {
        // Say a device pushed version 5, the document was sent for approval as version 6 and
        // approved as version 9. The trail then holds 5 with the value from before the review, 6
        // with "pending" and 9 with "approved", and a push based on any of the three is taken.
        // Both callers run this in one transaction with their change to reviews.
        const QString table = QStringLiteral("documents");
        const auto existing = db->queryOne(
            QStringLiteral("SELECT server_rev, data FROM rows WHERE org_id = ? AND tbl = ? AND id = ?"),
            {orgId, table, documentId});
        if (!existing)
            return;
        Json document = Json::parse(existing->text(QStringLiteral("data")).toStdString(), nullptr, false);
        if (!document.is_object())
            return;
        const qint64 before = existing->integer(QStringLiteral("server_rev"));
        // The version being replaced gets an entry only if it has none. An existing one must stay,
        // because heldAfterPush may have listed more values in it than the row itself shows.
        if (!heldAt(orgId, table, documentId, before))
            recordHeld(orgId, table, documentId, before, reviewValuesOf(document));
        for (const auto &[column, value] : values.items())
            document[column] = value;
        // Has to be read before the document is moved into storeRow.
        const Json held = reviewValuesOf(document);
        const qint64 revision = storeRow(orgId, table, documentId, std::move(document));
        recordHeld(orgId, table, documentId, revision, held);
    }

    // The reason given when the document was last returned, if its last decision was a
    // return with one.
    std::optional<QString> lastReturnReason(const QString &orgId, const QString &documentId)
    {
        // sendForApproval must ask before its own write to reviews, which sets the status to
        // pending and clears the comment. The trim matters because decideReview keeps the comment
        // as given in reviews but trimmed in the document, and the two are then compared.
        const QVariant comment = db->scalar(QStringLiteral("SELECT comment FROM reviews WHERE org_id = ? AND "
                                                           "document_id = ? AND status = 'returned'"),
                                            {orgId, documentId});
        const QString reason = comment.toString().trimmed();
        return reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
    }

    Json sendForApproval(const ServerRequest &request, const QString &documentId)
    {
        const Caller caller = companyCaller(request);
        // Documents exist here only as pushed rows, so a device has to push one before it can be
        // sent for approval.
        const std::optional<Json> document = storedRow(*caller.orgId, QStringLiteral("documents"), documentId);
        if (!document)
            throw ApiError{404, QStringLiteral("Document not found")};
        if (document->contains("deleted_at") && !(*document)["deleted_at"].is_null())
            throw ApiError{422, QStringLiteral("Document is deleted")};
        db->transaction([&] {
            Json review{{"agreement_status", "pending"}};
            // The reason of the last return was answered by sending again: it would
            // otherwise stand beside the next decision. A comment rewritten since stays.
            const std::optional<QString> reason = lastReturnReason(*caller.orgId, documentId);
            if (reason && document->contains("agreement_comment") && (*document)["agreement_comment"].is_string() &&
                qtext((*document)["agreement_comment"]) == *reason)
                review["agreement_comment"] = "";
            // Sending again reuses the document's one line in reviews and wipes the last decision.
            // A document that is still pending may be sent once more; its new updated_at moves it
            // to the end of the queue in pendingReview.
            db->execute(QStringLiteral("INSERT INTO reviews (org_id, document_id, status, sent_by, updated_at) VALUES "
                                       "(?, ?, 'pending', ?, ?) ON CONFLICT(org_id, document_id) DO UPDATE SET "
                                       "status = 'pending', sent_by = excluded.sent_by, comment = NULL, "
                                       "decided_by = NULL, updated_at = excluded.updated_at"),
                        {*caller.orgId, documentId, caller.accountId, localIsoNow()});
            writeReview(*caller.orgId, documentId, review);
        });
        Json json = Json::object();
        json["status"] = "pending_review";
        // Picks one active reviewer other than the sender: in descending order "manager" comes
        // before "admin", and the oldest membership decides among equals. The address is only
        // named in the answer, nothing is sent from here, and without such a person the field is
        // left out.
        const QVariant reviewer = db->scalar(
            QStringLiteral("SELECT a.email FROM memberships m JOIN accounts a ON a.id = m.account_id WHERE m.org_id = ? "
                           "AND m.status = 'active' AND m.role IN ('manager', 'admin') AND a.id <> ? "
                           "ORDER BY m.role DESC, m.created_at LIMIT 1"),
            {*caller.orgId, caller.accountId});
        if (reviewer.isValid())
            json["notified_email"] = utf8(reviewer.toString());
        return json;
    }

    Json pendingReview(const ServerRequest &request)
    {
        const Caller caller = reviewerCaller(request);
        Json list = Json::array();
        // The left join keeps a review whose document has no row. Its data then does not parse to
        // an object, and the item consists of id and updated_at alone.
        for (const SqlRow &row : db->query(QStringLiteral("SELECT r.document_id, r.updated_at, d.data FROM reviews r "
                                                          "LEFT JOIN rows d ON d.org_id = r.org_id AND d.tbl = "
                                                          "'documents' AND d.id = r.document_id WHERE r.org_id = ? "
                                                          "AND r.status = 'pending' ORDER BY r.updated_at"),
                                           {*caller.orgId})) {
            const Json data = Json::parse(row.text(QStringLiteral("data")).toStdString(), nullptr, false);
            Json item = Json::object();
            item["id"] = utf8(row.text(QStringLiteral("document_id")));
            if (data.is_object()) {
                if (data.contains("document_type") && data["document_type"].is_string())
                    item["document_type"] = data["document_type"];
                // The order of the keys is the order of preference: server_document_number is
                // taken if it is a text, and document_number only fills in when number is still
                // unset.
                for (const char *key : {"server_document_number", "document_number"}) {
                    if (data.contains(key) && data[key].is_string() && !item.contains("number"))
                        item["number"] = data[key];
                }
            }
            item["updated_at"] = utf8(row.text(QStringLiteral("updated_at")));
            list.push_back(item);
        }
        Json json = Json::object();
        json["documents"] = list;
        return json;
    }

    Json decideReview(const ServerRequest &request, const QString &documentId)
    {
        const Caller caller = reviewerCaller(request);
        const Json body = parseBody(request);
        const auto approve = body.find("approve");
        if (approve == body.end() || !approve->is_boolean())
            throw ApiError{422, QStringLiteral("Field \"approve\" must be true or false")};
        const std::optional<QString> comment = optionalText(body, "comment");
        const bool approved = approve->get<bool>();
        const QString status = approved ? QStringLiteral("approved") : QStringLiteral("returned");
        // A returned document reads "rejected" on the devices, with the reviewer's reason
        // (or none) as its agreement comment; an approval keeps the comment it had.
        Json review{{"agreement_status", approved ? "approved" : "rejected"}};
        if (!approved)
            review["agreement_comment"] = utf8(comment.value_or(QString()).trimmed());
        db->transaction([&] {
            // The condition on the status makes a decision count once: a second one, or one on a
            // document that was not sent, changes no line and ends in the 404 before writeReview
            // can make a new version.
            const int changed = db->execute(QStringLiteral("UPDATE reviews SET status = ?, comment = ?, decided_by = ?, "
                                                           "updated_at = ? WHERE org_id = ? AND document_id = ? AND "
                                                           "status = 'pending'"),
                                            {status, comment ? QVariant(*comment) : QVariant(), caller.accountId,
                                             localIsoNow(), *caller.orgId, documentId});
            if (changed == 0)
                throw ApiError{404, QStringLiteral("Document is not waiting for review")};
            writeReview(*caller.orgId, documentId, review);
        });
        Json json = Json::object();
        json["status"] = utf8(status);
        return json;
    }

    // ---- rows ----------------------------------------------------------------------

    Json push(const ServerRequest &request)
    {
        const Caller caller = companyCaller(request);
        const Json body = parseBody(request);
        const auto events = body.find("events");
        if (events == body.end() || !events->is_array())
            throw ApiError{422, QStringLiteral("Field \"events\" must be a list")};
        // The whole batch is checked first: one bad event refuses the batch.
        for (const Json &event : *events) {
            // applyEvent reads table, id, operation, data and base_rev without testing them again,
            // so a further field read there needs its check in this loop.
            if (!event.is_object() || !event.contains("table") || !event["table"].is_string() ||
                !isSyncedTable(qtext(event["table"])))
                throw ApiError{422, QStringLiteral("Unknown table in event")};
            if (!event.contains("id") || !event["id"].is_string() || event["id"].get<std::string>().empty())
                throw ApiError{422, QStringLiteral("Event without id")};
            // A missing operation, or one that is not a text, becomes empty and falls under the
            // refusal below.
            const QString operation = event.contains("operation") && event["operation"].is_string()
                                          ? qtext(event["operation"])
                                          : QString();
            if (operation != QLatin1String("upsert") && operation != QLatin1String("delete"))
                throw ApiError{422, QStringLiteral("Unknown operation")};
            if (!event.contains("data") || !event["data"].is_object())
                throw ApiError{422, QStringLiteral("Event data must be an object")};
            if (event.contains("base_rev") && !event["base_rev"].is_null() && !event["base_rev"].is_number_integer())
                throw ApiError{422, QStringLiteral("base_rev must be an integer")};
        }
        // The events run in the order sent, and a later one sees what earlier ones wrote: two
        // events that create the same id without base_rev give "ok" and then "conflict". A
        // conflict is the result of its own event only; the others are still applied and the
        // answer is a 200.
        return db->transaction([&] {
            Json results = Json::array();
            for (const Json &event : *events)
                results.push_back(applyEvent(*caller.orgId, event));
            Json json = Json::object();
            json["results"] = results;
            return json;
        });
    }

    // Decides one event by the version that the device edited. With version 12 stored and no
    // trail, base_rev 12 is taken, while 9 or no base_rev is a conflict. With 9 and 12 both on the
    // trail, 9 is taken too. A row that is not stored yet is accepted whatever base_rev says.
    Json applyEvent(const QString &orgId, const Json &event)
    {
        const QString table = qtext(event["table"]);
        const QString id = qtext(event["id"]);
        const std::optional<qint64> baseRev = event.contains("base_rev") && !event["base_rev"].is_null()
                                                  ? std::optional<qint64>(event["base_rev"].get<qint64>())
                                                  : std::nullopt;
        const auto existing = db->queryOne(
            QStringLiteral("SELECT server_rev, data FROM rows WHERE org_id = ? AND tbl = ? AND id = ?"),
            {orgId, table, id});
        Json result = Json::object();
        result["table"] = utf8(table);
        result["id"] = utf8(id);
        // The trail is asked even when the base is the current version. A device may have pushed
        // that version itself without learning the review values the server kept, and its next
        // push must not overwrite them.
        const std::optional<Json> heldAtBase =
            existing && baseRev ? heldAt(orgId, table, id, *baseRev) : std::nullopt;
        if (existing && !heldAtBase && (!baseRev || *baseRev != existing->integer(QStringLiteral("server_rev")))) {
            // The stored row and its revision go back with the refusal, so the device can settle
            // the difference and push again on that version.
            result["status"] = "conflict";
            result["server_rev"] = existing->integer(QStringLiteral("server_rev"));
            result["server_row"] = Json::parse(existing->text(QStringLiteral("data")).toStdString(), nullptr, false);
            return result;
        }
        // The event's data replaces the stored row as a whole. Apart from the review columns
        // handled below, a column missing from the push is missing from the new version.
        Json data = event["data"];
        // A delete stays a row with deleted_at set, so that pull can bring the deletion to the
        // other devices. A time that the device has set itself is kept.
        if (qtext(event["operation"]) == QLatin1String("delete") &&
            (!data.contains("deleted_at") || data["deleted_at"].is_null()))
            data["deleted_at"] = utf8(localIsoNow());
        std::optional<Json> heldHere;
        if (heldAtBase) {
            const Json stored = Json::parse(existing->text(QStringLiteral("data")).toStdString(), nullptr, false);
            // Example: the device holds "pending" from version 6 while version 9 says "approved".
            // Its push on 6 with "pending" and a new title stores the title and keeps "approved",
            // and the new version's entry lists both values. heldAfterPush has to read
            // event["data"], because data is already merged by then.
            data = withReviewKept(std::move(data), stored.is_object() ? stored : Json::object(), *heldAtBase);
            // The pushing device learns the kept values only from its next pull; until then
            // it may push again on this version with what it holds now.
            heldHere = heldAfterPush(data, event["data"]);
        }
        result["status"] = "ok";
        const qint64 revision = storeRow(orgId, table, id, std::move(data));
        result["server_rev"] = revision;
        // Skipped for a row without a trail, so rows that no review has touched get no entries.
        if (heldHere) {
            // A device's write ends the trail (a row on it always has its current version
            // there): from now on only pushes on this version are taken.
            clearTrail(orgId, table, id);
            recordHeld(orgId, table, id, revision, *heldHere);
        }
        return result;
    }

    // Writes a version of a row under the next revision, so every device's next pull
    // brings it; answers the revision.
    qint64 storeRow(const QString &orgId, const QString &table, const QString &id, Json data)
    {
        const qint64 revision = nextRevision();
        // The server sets these three fields whatever the device sent in them, so the JSON that
        // pull hands out agrees with the key and revision of its line. The write replaces the
        // previous version, and the row moves to the end of its company's feed.
        data["id"] = utf8(id);
        data["org_id"] = utf8(orgId);
        data["server_rev"] = revision;
        db->execute(QStringLiteral("INSERT INTO rows (org_id, tbl, id, server_rev, data) VALUES (?, ?, ?, ?, ?) "
                                   "ON CONFLICT(org_id, tbl, id) DO UPDATE SET server_rev = excluded.server_rev, "
                                   "data = excluded.data"),
                    {orgId, table, id, revision, QString::fromStdString(data.dump())});
        return revision;
    }

    Json pull(const ServerRequest &request)
    {
        const Caller caller = companyCaller(request);
        const Json body = parseBody(request);
        qint64 cursor = 0;
        if (body.contains("cursor") && !body["cursor"].is_null()) {
            if (!body["cursor"].is_number_integer())
                throw ApiError{422, QStringLiteral("cursor must be an integer")};
            // Revisions start at 1, so 0 brings everything from the beginning; a missing, null or
            // negative cursor comes to the same.
            cursor = std::max<qint64>(0, body["cursor"].get<qint64>());
        }
        // A limit of 0 becomes 1 and one of 9000 becomes 500. A limit that is not an integer is
        // ignored, while such a cursor is refused.
        int limit = kMaxPullLimit;
        if (body.contains("limit") && body["limit"].is_number_integer())
            limit = int(std::clamp<qint64>(body["limit"].get<qint64>(), 1, kMaxPullLimit));
        // One row more than the page is read just to learn whether another page exists: with a
        // limit of 500 and 501 rows found, 500 go out and has_more is true. The device's own
        // writes are not filtered out, which is how it gets the review values that applyEvent
        // kept.
        const std::vector<SqlRow> rows =
            db->query(QStringLiteral("SELECT tbl, server_rev, data FROM rows WHERE org_id = ? AND server_rev > ? "
                                     "ORDER BY server_rev LIMIT ?"),
                      {*caller.orgId, cursor, limit + 1});
        Json changes = Json::array();
        // Stays at the cursor when there is nothing new. Otherwise it ends at the last revision
        // sent, not at that of the extra row, so the next page begins with that row. A row that
        // changes between two pages takes a higher revision and comes in a later one.
        qint64 next = cursor;
        for (int i = 0; i < int(rows.size()) && i < limit; ++i) {
            Json change = Json::object();
            change["table"] = utf8(rows[i].text(QStringLiteral("tbl")));
            change["server_rev"] = rows[i].integer(QStringLiteral("server_rev"));
            change["data"] = Json::parse(rows[i].text(QStringLiteral("data")).toStdString(), nullptr, false);
            next = rows[i].integer(QStringLiteral("server_rev"));
            changes.push_back(std::move(change));
        }
        Json json = Json::object();
        json["changes"] = std::move(changes);
        json["next_cursor"] = next;
        json["has_more"] = int(rows.size()) > limit;
        return json;
    }

    Json ownedDocumentIds(const ServerRequest &request)
    {
        const Caller caller = companyCaller(request);
        Json ids = Json::array();
        // Deleted documents are listed as well, since a delete only marks the row.
        for (const SqlRow &row : db->query(
                 QStringLiteral("SELECT id FROM rows WHERE org_id = ? AND tbl = 'documents' ORDER BY id"),
                 {*caller.orgId}))
            ids.push_back(utf8(row.text(QStringLiteral("id"))));
        Json json = Json::object();
        json["ids"] = ids;
        return json;
    }

    // ---- blobs -----------------------------------------------------------------------

    ServerResponse blob(const ServerRequest &request, const QString &hash)
    {
        // No company has to be selected: blobs are stored once by content, not per company.
        const Caller caller = authenticate(request);
        requirePasswordChanged(caller);
        // Comes before the hash is used as a file name, so the path is 64 hex characters directly
        // inside the blob folder.
        if (!isContentHashText(hash))
            throw ApiError{422, QStringLiteral("Not a SHA-256 content hash")};
        const QString path = blobDir.filePath(hash);
        // The line and the file must both be there. A file without its line, as a stop between
        // commit and INSERT would leave it, counts as missing and is stored again by the next PUT;
        // the same goes for a line whose file is gone.
        const bool known = db->scalar(QStringLiteral("SELECT 1 FROM blobs WHERE hash = ?"), {hash}).isValid() &&
                           QFile::exists(path);
        // Told by the status alone, since an answer to HEAD carries no body.
        if (request.method == "HEAD")
            return ServerResponse{known ? 200 : 404, QByteArray(), QByteArray()};
        if (request.method == "GET") {
            if (!known)
                throw ApiError{404, QStringLiteral("Blob not found")};
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw ApiError{500, QStringLiteral("Blob unreadable")};
            return ServerResponse{200, file.readAll(), "application/octet-stream"};
        }
        // PUT
        if (request.body.size() > kMaxBlobBytes)
            throw ApiError{413, QStringLiteral("Blob too large")};
        // The body is hashed before known is looked at, so a body that does not match gets the 422
        // even if the blob is already stored.
        const QString actual =
            QString::fromLatin1(QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
        if (actual != hash)
            throw ApiError{422, QStringLiteral("Body does not match its SHA-256")};
        if (known)
            return jsonResponse(200, statusJson("exists"));
        // QSaveFile writes to a temporary file and renames it in commit, so a failed write leaves
        // no partial file under the hash. The line in blobs comes last, because it is what makes
        // the blob known.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(request.body) != request.body.size() || !file.commit())
            throw ApiError{500, QStringLiteral("Blob not stored")};
        // The conflict arises when the line was there but its file had gone and was written again
        // above.
        db->execute(QStringLiteral("INSERT INTO blobs (hash, size, created_at) VALUES (?, ?, ?) "
                                   "ON CONFLICT(hash) DO NOTHING"),
                    {hash, qint64(request.body.size()), localIsoNow()});
        return jsonResponse(201, statusJson("stored"));
    }

    static Json statusJson(const char *status)
    {
        Json json = Json::object();
        json["status"] = status;
        return json;
    }

    static ServerResponse jsonResponse(int status, const Json &json)
    {
        return ServerResponse{status, QByteArray::fromStdString(json.dump()), "application/json"};
    }

    // ---- routing -------------------------------------------------------------------

    ServerResponse route(const ServerRequest &request)
    {
        // The path is split first and decoded after, so an id with an encoded slash stays one
        // segment. Empty parts are dropped, so doubled or trailing slashes make no difference.
        QStringList segments;
        for (const QString &part : request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
        const QByteArray &method = request.method;
        const QString joined = QLatin1Char('/') + segments.join(QLatin1Char('/'));
        // Method and path must both match, so a known path with another method falls through to
        // the 404 at the end.
        const auto is = [&](const char *m, const char *path) { return method == m && joined == QLatin1String(path); };
        const auto ok = [](const Json &json) { return jsonResponse(200, json); };

        if (is("POST", "/auth/signup"))
            return ok(signup(request));
        if (is("POST", "/auth/register"))
            return ok(registerOrganization(request));
        if (is("POST", "/auth/login"))
            return ok(login(request));
        if (is("POST", "/auth/logout"))
            return logout(request, false);
        if (is("POST", "/auth/logout-all"))
            return logout(request, true);
        // Needs no more than authenticate, so the account can be read while a temporary password
        // or a missing company blocks other handlers.
        if (is("GET", "/auth/account"))
            return ok(accountJson(authenticate(request).accountId));
        if (is("POST", "/auth/change-password"))
            return ok(changePassword(request));
        if (is("POST", "/auth/companies"))
            return ok(createCompany(request));
        if (is("POST", "/auth/select-company"))
            return ok(selectCompany(request));
        if (is("POST", "/auth/devices"))
            return ok(registerDevice(request));
        if (is("POST", "/auth/join/request"))
            return ok(joinByInn(request));
        if (is("POST", "/auth/join/invite"))
            return ok(joinByInvite(request));
        if (is("POST", "/auth/company/profile"))
            return ok(updateCompanyProfile(request));
        if (is("POST", "/auth/company/logo"))
            return ok(setCompanyLogo(request));
        if (is("POST", "/auth/company/logo/delete"))
            return ok(clearCompanyLogo(request));
        if (is("POST", "/auth/company/invites"))
            return ok(createInvite(request));
        if (is("GET", "/auth/company/requests"))
            return ok(membershipRequests(request));
        if (is("GET", "/auth/documents/pending-review"))
            return ok(pendingReview(request));
        if (is("POST", "/sync/push"))
            return ok(push(request));
        if (is("POST", "/sync/pull"))
            return ok(pull(request));
        if (is("GET", "/sync/owned-document-ids"))
            return ok(ownedDocumentIds(request));

        // A nullptr in the prefix matches any segment, which is how an id in the middle of a path
        // is let through. Only the beginning is compared, so each use below fixes the number of
        // segments itself and then takes the id by its index.
        const auto startsWith = [&](std::initializer_list<const char *> prefix) {
            if (segments.size() < qsizetype(prefix.size()))
                return false;
            int i = 0;
            for (const char *part : prefix) {
                if (part && segments.at(i) != QLatin1String(part))
                    return false;
                ++i;
            }
            return true;
        };
        if (segments.size() == 4 && method == "POST" && startsWith({"auth", "company", "requests"}))
            return ok(decideMembership(request, segments.at(3)));
        if (segments.size() == 5 && method == "POST" && startsWith({"auth", "company", "members", nullptr, "remove"}))
            return ok(endMembership(request, segments.at(3)));
        if (segments.size() == 4 && method == "POST" && startsWith({"auth", "documents", nullptr, "send-for-approval"}))
            return ok(sendForApproval(request, segments.at(2)));
        if (segments.size() == 4 && method == "POST" && startsWith({"auth", "documents", nullptr, "review"}))
            return ok(decideReview(request, segments.at(2)));
        // blob treats whatever is neither HEAD nor GET as a PUT, so the methods have to be
        // narrowed down here.
        if (segments.size() == 2 && segments.at(0) == QLatin1String("blobs") &&
            (method == "HEAD" || method == "GET" || method == "PUT"))
            return blob(request, segments.at(1));
        throw ApiError{404, QStringLiteral("Not found")};
    }
};

SyncServerApi::SyncServerApi(ServerOptions options) : d(std::make_unique<Impl>(std::move(options))) {}

// Defined here, where Impl is a complete type, as std::unique_ptr needs in order to delete it.
SyncServerApi::~SyncServerApi() = default;

ServerResponse SyncServerApi::handle(const ServerRequest &request)
{
    // Refusals and standard exceptions both end here as answers: an ApiError keeps its own status,
    // and a std::exception, such as a failing database call may throw, becomes a 500.
    try {
        return d->route(request);
    } catch (const ApiError &error) {
        Json json = Json::object();
        json["detail"] = utf8(error.detail);
        // A refusal keeps its status for a HEAD request but drops the detail text, as such an
        // answer has no body.
        const bool head = request.method == "HEAD";
        return ServerResponse{error.status, head ? QByteArray() : QByteArray::fromStdString(json.dump()),
                              "application/json"};
    } catch (const std::exception &error) {
        Json json = Json::object();
        json["detail"] = std::string("Internal error: ") + error.what();
        return ServerResponse{500, QByteArray::fromStdString(json.dump()), "application/json"};
    }
}

} // namespace kelmor::devserver
