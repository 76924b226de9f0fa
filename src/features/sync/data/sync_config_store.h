#pragma once

#include "core/settings/setting_keys.h"
#include "features/sync/domain/joined_company.h"
#include "features/sync/domain/sync_mode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class SqlConnection;
class CredentialStore;

// The stored sync settings and the signed-in account's session: rows of `app_settings`,
// plus the access token, which lives only in the credential store.
class SyncConfigStore : public QObject {
    Q_OBJECT
public:
    // The credential store's entry of the access token.
    static constexpr auto kAccessTokenKey = setting_keys::kAccessToken;

    SyncConfigStore(AppDatabase &database, CredentialStore &credentials, QObject *parent = nullptr);

    // The token of the stored session, or none. A token the credential store could
    // only keep in memory counts for this run alone.
    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<> setAccessToken(QString token);

    QCoro::Task<std::optional<QString>> baseUrl();
    QCoro::Task<> setBaseUrl(QString url);
    QCoro::Task<SyncMode> syncMode();
    QCoro::Task<> setSyncMode(SyncMode mode);
    // A missing, unparsable or below-one value reads 30.
    QCoro::Task<int> syncIntervalMinutes();
    QCoro::Task<> setSyncIntervalMinutes(int minutes);
    // A missing or unparsable value reads 0.
    QCoro::Task<qint64> cursor();
    QCoro::Task<> setCursor(qint64 cursor);
    // Stores the cursor inside the caller's closure, with the page it follows.
    static void setCursorIn(SqlConnection &connection, qint64 cursor);

    // Given none, these delete their key.
    QCoro::Task<std::optional<QString>> userId();
    QCoro::Task<> setUserId(std::optional<QString> id);
    QCoro::Task<std::optional<QString>> orgId();
    QCoro::Task<> setOrgId(std::optional<QString> id);
    QCoro::Task<std::optional<QString>> deviceId();
    QCoro::Task<> setDeviceId(std::optional<QString> id);
    QCoro::Task<std::optional<QString>> logoContentHash();
    QCoro::Task<> setLogoContentHash(std::optional<QString> hash);
    // The server company bound to whose local company the next complete pull decides.
    QCoro::Task<std::optional<QString>> companyToAdopt();
    QCoro::Task<> setCompanyToAdopt(std::optional<QString> orgId);
    // The local company row of the bound server company, as its binding settled it.
    QCoro::Task<std::optional<QString>> companyRowId();
    QCoro::Task<> setCompanyRowId(std::optional<QString> id);
    // This device's companies that became the bound company's row, with their values the
    // row did not take, until the sync screen has told the user once.
    QCoro::Task<QList<JoinedCompany>> companiesJoined();
    // Adds companies not told yet; a company already waiting takes the values added.
    QCoro::Task<> addCompaniesJoined(QList<JoinedCompany> companies);
    // The same inside the caller's transaction (the fold that joined them).
    static void addCompaniesJoinedIn(SqlConnection &connection, const QList<JoinedCompany> &companies);
    // The companies not told yet, forgotten in the same transaction: two takes never
    // hand out one company twice, and a company added meanwhile waits for the next.
    QCoro::Task<QList<JoinedCompany>> takeCompaniesJoined();
    QCoro::Task<> clearCompaniesJoined();
    QCoro::Task<std::optional<QString>> accountEmail();
    QCoro::Task<> setAccountEmail(QString email);
    // The address of the other device of the last exchange on the local network that
    // reached it; a device setting, kept through sign-outs.
    QCoro::Task<std::optional<QString>> lastPeerAddress();
    QCoro::Task<> setLastPeerAddress(QString address);

    // Role and password flags: set is "true", clear deletes the key.
    QCoro::Task<bool> isAdmin();
    QCoro::Task<> setIsAdmin(bool flag);
    QCoro::Task<bool> isManager();
    QCoro::Task<> setIsManager(bool flag);
    QCoro::Task<bool> mustChangePassword();
    QCoro::Task<> setMustChangePassword(bool flag);

    QCoro::Task<std::optional<QString>> readSetting(QString key);
    QCoro::Task<> writeSetting(QString key, QString value);
    // One-shot markers: "1" is true, any other stored value false, no row none.
    QCoro::Task<std::optional<bool>> readFlag(QString key);
    QCoro::Task<> writeFlag(QString key);

    // Removes the token and the session keys (setting_keys::kSyncSessionAccountKeys and
    // kSyncSessionDataKeys); keeps the server address, the sync mode and interval, the
    // device owner, the one-shot markers and the preferences. When the credential store
    // cannot confirm the token gone, the stored token is marked revoked.
    QCoro::Task<> clearSession();

    // The session as one database holds it: the values of the session's keys (the three
    // groups of setting_keys) it has, and the device's owner.
    struct StoredSession {
        QHash<QString, QString> values;
        std::optional<QString> owner;
    };
    // Read inside the caller's closure.
    static StoredSession readSessionIn(SqlConnection &connection);
    // Lets the database of `connection`, restored from a backup and not yet in use, go on
    // with `session`, the session of the database it replaces (none: that could not be
    // read), whatever the backup holds, since the token that goes with it never left the
    // credential store. The token's keys are the replaced database's. The account's are
    // too when the restored data are the same owner's; otherwise the restored database
    // holds no session and the stored token is marked revoked. The data's keys stay the
    // restored database's when it worked for the session's organisation; else its pull
    // starts over at 0 and the company is settled again as after a new binding
    // ("sync_company_to_adopt", the company in use noted), its row the one the session
    // named. Answers whether the session goes on.
    static bool carrySessionIn(SqlConnection &connection, const std::optional<StoredSession> &session);

Q_SIGNALS:
    // The stored session (token, user, company or roles) changed.
    void sessionChanged();

private:
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<> writeOrRemove(QString key, std::optional<QString> value);
    QCoro::Task<bool> readTrueFlag(QString key);
    QCoro::Task<> writeTrueFlag(QString key, bool flag);

    AppDatabase &m_database;
    CredentialStore &m_credentials;
    bool m_tokenSetThisRun = false;
};

} // namespace kelmor
