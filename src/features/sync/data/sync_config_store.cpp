/*
 * Keeps sync settings and the session as text rows of the settings table, and the access token in
 * the credential store. Typed accessors convert to and from text and go through read, write and
 * remove, with a missing row standing for none, false or a default. Setters that change the
 * session emit sessionChanged once the row is stored, so listeners read the new state.
 * m_tokenSetThisRun and the revoked mark together decide whether a stored token counts. The
 * functions ending in "In" work directly on the caller's connection, so their changes belong to
 * its transaction.
 */
#include "features/sync/data/sync_config_store.h"

#include "core/database/app_database.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "features/company_branding/data/company_profile_repository.h"
#include "features/sync/data/credential_store.h"

namespace kelmor {
namespace {

using namespace setting_keys;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The keys of the groups of setting_keys' names, in order.
template <typename... Groups>
QStringList keysOf(const Groups &...groups)
{
    QStringList keys;
    // A generic lambda, since the groups may differ in type. The comma fold below runs it left to
    // right, which keeps the keys in group order.
    const auto add = [&keys](const auto &names) {
        for (const char *name : names)
            keys.append(key(name));
    };
    (add(groups), ...);
    return keys;
}

// The full list that readSessionIn reads and carrySessionIn writes or deletes. A key in none of
// the three groups is neither carried over nor cleared there.
QStringList sessionKeys()
{
    return keysOf(kSyncSessionAccountKeys, kSyncSessionDataKeys, kSyncTokenKeys);
}

// Copies the values `from` holds of `names` into `to`.
void copyValues(const QStringList &names, const QHash<QString, QString> &from, QHash<QString, QString> &to)
{
    for (const QString &name : names) {
        // A name missing from `from` adds nothing to `to`, so a missing value stays distinct from
        // an empty one.
        const auto value = from.constFind(name);
        if (value != from.cend())
            to.insert(name, *value);
    }
}

} // namespace

SyncConfigStore::SyncConfigStore(AppDatabase &database, CredentialStore &credentials, QObject *parent)
    : QObject(parent), m_database(database), m_credentials(credentials)
{
}

QCoro::Task<std::optional<QString>> SyncConfigStore::read(QString key)
{
    // The qualification is needed: inside the class, a plain readSetting finds the member of that
    // name, which hides the free function.
    return kelmor::readSetting(m_database, key);
}

QCoro::Task<> SyncConfigStore::write(QString key, QString value)
{
    return kelmor::writeSetting(m_database, key, value);
}

QCoro::Task<> SyncConfigStore::remove(QString key)
{
    return deleteSetting(m_database, key);
}

QCoro::Task<> SyncConfigStore::writeOrRemove(QString key, std::optional<QString> value)
{
    if (value) {
        auto writing = write(key, *value);
        co_await std::move(writing);
    } else {
        auto removing = remove(key);
        co_await std::move(removing);
    }
}

QCoro::Task<bool> SyncConfigStore::readTrueFlag(QString key)
{
    auto reading = read(key);
    const std::optional<QString> value = co_await std::move(reading);
    // An empty optional equals no string, so a missing row reads false, as does any text but
    // "true", "1" included.
    co_return value == QStringLiteral("true");
}

QCoro::Task<> SyncConfigStore::writeTrueFlag(QString key, bool flag)
{
    // False deletes the row instead of storing "false", so a cleared flag and one never set look
    // the same.
    return writeOrRemove(key, flag ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::accessToken()
{
    // A token set in this run is the session, wherever it is kept. Otherwise what the
    // store holds counts only while no sign-out or memory-only write has disowned it.
    if (!m_tokenSetThisRun) {
        // The mark's presence alone counts, not its text. After a restart m_tokenSetThisRun is
        // false, so a token that was kept in memory only, with the mark written, no longer yields
        // a session.
        auto readingMark = read(key(kSyncStoredTokenRevoked));
        const std::optional<QString> revoked = co_await std::move(readingMark);
        if (revoked)
            co_return std::nullopt;
    }
    auto reading = m_credentials.read(key(kAccessToken));
    const std::optional<QString> token = co_await std::move(reading);
    co_return token;
}

QCoro::Task<> SyncConfigStore::setAccessToken(QString token)
{
    auto writing = m_credentials.write(key(kAccessToken), token);
    const bool kept = co_await std::move(writing);
    // Set even when the token was not kept: accessToken then skips the mark written below, and the
    // session lasts for this run.
    m_tokenSetThisRun = true;
    // Kept in memory only: the store may still hold an older token, maybe another
    // account's, which the next start must not take for this session.
    auto marking = kept ? remove(key(kSyncStoredTokenRevoked)) : write(key(kSyncStoredTokenRevoked), QStringLiteral("1"));
    co_await std::move(marking);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::baseUrl()
{
    return read(key(kSyncBaseUrl));
}

QCoro::Task<> SyncConfigStore::setBaseUrl(QString url)
{
    return write(key(kSyncBaseUrl), url);
}

QCoro::Task<SyncMode> SyncConfigStore::syncMode()
{
    auto reading = read(key(kSyncMode));
    const std::optional<QString> value = co_await std::move(reading);
    // A missing value is passed on as none, which leaves the choice of mode to
    // syncModeFromStorage.
    co_return syncModeFromStorage(value);
}

QCoro::Task<> SyncConfigStore::setSyncMode(SyncMode mode)
{
    return write(key(kSyncMode), syncModeStorage(mode));
}

QCoro::Task<int> SyncConfigStore::syncIntervalMinutes()
{
    auto reading = read(key(kSyncIntervalMinutes));
    const std::optional<QString> value = co_await std::move(reading);
    bool ok = false;
    // A missing row becomes an empty string, which fails to parse and gives 30. "0" parses but is
    // below one and gives 30 too; "15" gives 15. The setter stores any number, so the limit
    // applies on reading.
    const int minutes = value.value_or(QString()).toInt(&ok);
    co_return (ok && minutes >= 1) ? minutes : 30;
}

QCoro::Task<> SyncConfigStore::setSyncIntervalMinutes(int minutes)
{
    return write(key(kSyncIntervalMinutes), QString::number(minutes));
}

QCoro::Task<qint64> SyncConfigStore::cursor()
{
    auto reading = read(key(kSyncCursor));
    const std::optional<QString> value = co_await std::move(reading);
    bool ok = false;
    const qint64 cursor = value.value_or(QString()).toLongLong(&ok);
    // Text that does not fit 64 bits fails to parse as well and reads 0, which makes the next pull
    // start over.
    co_return ok ? cursor : 0;
}

QCoro::Task<> SyncConfigStore::setCursor(qint64 cursor)
{
    return write(key(kSyncCursor), QString::number(cursor));
}

void SyncConfigStore::setCursorIn(SqlConnection &connection, qint64 cursor)
{
    // Sharing the caller's transaction keeps cursor and page together: a cursor stored without its
    // rows would make the next pull pass over them.
    writeSettingIn(connection, key(kSyncCursor), QString::number(cursor));
}

QCoro::Task<std::optional<QString>> SyncConfigStore::userId()
{
    return read(key(kSyncUserId));
}

QCoro::Task<> SyncConfigStore::setUserId(std::optional<QString> id)
{
    auto writing = writeOrRemove(key(kSyncUserId), id);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::orgId()
{
    return read(key(kSyncOrgId));
}

QCoro::Task<> SyncConfigStore::setOrgId(std::optional<QString> id)
{
    auto writing = writeOrRemove(key(kSyncOrgId), id);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::deviceId()
{
    return read(key(kSyncDeviceId));
}

QCoro::Task<> SyncConfigStore::setDeviceId(std::optional<QString> id)
{
    // Emits nothing, unlike the user and company setters: the device id is not among the changes
    // sessionChanged reports.
    return writeOrRemove(key(kSyncDeviceId), id);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::logoContentHash()
{
    return read(key(kSyncLogoContentHash));
}

QCoro::Task<> SyncConfigStore::setLogoContentHash(std::optional<QString> hash)
{
    return writeOrRemove(key(kSyncLogoContentHash), hash);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::companyToAdopt()
{
    return read(key(kSyncCompanyToAdopt));
}

QCoro::Task<> SyncConfigStore::setCompanyToAdopt(std::optional<QString> orgId)
{
    return writeOrRemove(key(kSyncCompanyToAdopt), orgId);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::companyRowId()
{
    return read(key(kSyncCompanyRowId));
}

QCoro::Task<> SyncConfigStore::setCompanyRowId(std::optional<QString> id)
{
    return writeOrRemove(key(kSyncCompanyRowId), id);
}

QCoro::Task<QList<JoinedCompany>> SyncConfigStore::companiesJoined()
{
    auto reading = read(key(kSyncCompaniesJoinedNote));
    const std::optional<QString> text = co_await std::move(reading);
    co_return text ? joinedCompaniesFromText(*text) : QList<JoinedCompany>();
}

QCoro::Task<> SyncConfigStore::addCompaniesJoined(QList<JoinedCompany> companies)
{
    // The closure holds its own copy of the list and does not depend on this coroutine's
    // parameter.
    auto adding = m_database.transaction([companies](SqlConnection &c) { addCompaniesJoinedIn(c, companies); });
    co_await std::move(adding);
}

void SyncConfigStore::addCompaniesJoinedIn(SqlConnection &connection, const QList<JoinedCompany> &companies)
{
    // Read and written in one transaction, so a note taken meanwhile loses nothing.
    const QString name = key(kSyncCompaniesJoinedNote);
    const std::optional<QString> text = readSettingIn(connection, name);
    QList<JoinedCompany> all = text ? joinedCompaniesFromText(*text) : QList<JoinedCompany>();
    mergeJoinedCompanies(all, companies);
    // An empty result deletes the row instead of storing an empty list, so adding nothing to
    // nothing leaves no note behind.
    if (all.isEmpty())
        deleteSettingIn(connection, name);
    else
        writeSettingIn(connection, name, joinedCompaniesText(all));
}

QCoro::Task<QList<JoinedCompany>> SyncConfigStore::takeCompaniesJoined()
{
    auto taking = m_database.transaction([](SqlConnection &c) {
        const QString name = key(kSyncCompaniesJoinedNote);
        const std::optional<QString> text = readSettingIn(c, name);
        // The typed empty list is needed, as both returns must give the lambda the same deduced
        // type.
        if (!text)
            return QList<JoinedCompany>();
        // Reading and deleting share one transaction, so a second take finds no row and gets an
        // empty list. `text` still holds the note for parsing.
        deleteSettingIn(c, name);
        return joinedCompaniesFromText(*text);
    });
    co_return co_await std::move(taking);
}

QCoro::Task<> SyncConfigStore::clearCompaniesJoined()
{
    return writeOrRemove(key(kSyncCompaniesJoinedNote), std::nullopt);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::accountEmail()
{
    return read(key(kSyncAccountEmail));
}

QCoro::Task<> SyncConfigStore::setAccountEmail(QString email)
{
    return write(key(kSyncAccountEmail), email);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::lastPeerAddress()
{
    return read(key(kPeerLastAddress));
}

QCoro::Task<> SyncConfigStore::setLastPeerAddress(QString address)
{
    return write(key(kPeerLastAddress), address);
}

QCoro::Task<bool> SyncConfigStore::isAdmin()
{
    return readTrueFlag(key(kSyncIsAdmin));
}

QCoro::Task<> SyncConfigStore::setIsAdmin(bool flag)
{
    auto writing = writeTrueFlag(key(kSyncIsAdmin), flag);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<bool> SyncConfigStore::isManager()
{
    return readTrueFlag(key(kSyncIsManager));
}

QCoro::Task<> SyncConfigStore::setIsManager(bool flag)
{
    auto writing = writeTrueFlag(key(kSyncIsManager), flag);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<bool> SyncConfigStore::mustChangePassword()
{
    return readTrueFlag(key(kSyncMustChangePassword));
}

QCoro::Task<> SyncConfigStore::setMustChangePassword(bool flag)
{
    // Sends no sessionChanged. A SyncSessionGate keeps its cached answer until its next refresh.
    return writeTrueFlag(key(kSyncMustChangePassword), flag);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::readSetting(QString key)
{
    return read(key);
}

QCoro::Task<> SyncConfigStore::writeSetting(QString key, QString value)
{
    return write(key, value);
}

QCoro::Task<std::optional<bool>> SyncConfigStore::readFlag(QString key)
{
    auto reading = read(key);
    const std::optional<QString> value = co_await std::move(reading);
    if (!value)
        co_return std::nullopt;
    // These markers use "1" while the role flags use "true", so neither reader understands the
    // other's rows: "true" reads false here.
    co_return *value == QStringLiteral("1");
}

QCoro::Task<> SyncConfigStore::writeFlag(QString key)
{
    return write(key, QStringLiteral("1"));
}

QCoro::Task<> SyncConfigStore::clearSession()
{
    // Must be reset, or accessToken would skip the revoked mark and could still return a token the
    // credential store failed to remove.
    m_tokenSetThisRun = false;
    auto forgetting = m_credentials.remove(key(kAccessToken));
    const bool gone = co_await std::move(forgetting);
    if (!gone) {
        // The store may still hold the token: no later start may treat it as a session.
        auto marking = write(key(kSyncStoredTokenRevoked), QStringLiteral("1"));
        co_await std::move(marking);
    }
    // Leaves out the token group, since a revoked mark written above has to outlast the sign-out.
    // The signal waits for the last removal, so listeners do not meet a half-cleared session.
    for (const QString &name : keysOf(kSyncSessionAccountKeys, kSyncSessionDataKeys)) {
        auto removing = remove(name);
        co_await std::move(removing);
    }
    Q_EMIT sessionChanged();
}

SyncConfigStore::StoredSession SyncConfigStore::readSessionIn(SqlConnection &connection)
{
    StoredSession session;
    // A key without a row gets no entry, which carrySessionIn later turns into a deletion.
    for (const QString &name : sessionKeys()) {
        if (const std::optional<QString> value = readSettingIn(connection, name))
            session.values.insert(name, *value);
    }
    // Read for comparison: carrySessionIn decides by it whether the session goes on, but does not
    // write session->owner back.
    session.owner = readSettingIn(connection, key(kDeviceOwnerAccount));
    return session;
}

bool SyncConfigStore::carrySessionIn(SqlConnection &connection, const std::optional<StoredSession> &session)
{
    // Taken before any write, because the loop at the end overwrites these same rows. Until then
    // the result is only gathered in `carried`.
    const StoredSession restored = readSessionIn(connection);
    QHash<QString, QString> carried;
    copyValues(keysOf(kSyncTokenKeys), session ? session->values : restored.values, carried);
    // Another account's data, or a session nobody could read: the device goes on signed out.
    const bool goesOn = session && session->owner == restored.owner;
    // Two databases without an owner row compare equal and the session goes on; an owner on one
    // side only is a mismatch.
    if (!goesOn) {
        // Goes on top of the token keys copied above. Account and data keys are not gathered in
        // this branch, so the last loop deletes them.
        carried.insert(key(kSyncStoredTokenRevoked), QStringLiteral("1"));
    } else {
        copyValues(keysOf(kSyncSessionAccountKeys), session->values, carried);
        // Signed in without a company, the session has nothing of any organisation's data.
        const QString org = session->values.value(key(kSyncOrgId));
        // value() gives an empty string for a missing key, so without the isEmpty test two
        // databases with no organisation would count as working for the same one.
        if (!org.isEmpty() && org == restored.values.value(key(kSyncOrgId))) {
            // The restored values, not the session's: if the backup stopped at cursor 40 and the
            // replaced database at 90, going on from 90 would miss what came between, as the
            // restored rows only reach 40.
            copyValues(keysOf(kSyncSessionDataKeys), restored.values, carried);
        } else if (!org.isEmpty()) {
            // Worked for another organisation, or for none: nothing the restored database
            // learnt of its rows counts for this one.
            carried.insert(key(kSyncCursor), QStringLiteral("0"));
            carried.insert(key(kSyncCompanyToAdopt), org);
            // Copied only if the session has a row id. Data keys not gathered in this branch, such
            // as those of the restored database's former organisation, are deleted below.
            copyValues({key(kSyncCompanyRowId)}, session->values, carried);
            // As a session stored now notes it, for the settling to weigh.
            const std::optional<SqlRow> inUse = companyInUseIn(connection);
            // No company in use is noted as an empty string, which keeps it distinct from no note
            // at all.
            carried.insert(key(kSyncCompanyInUseAtBinding), inUse ? inUse->text(QStringLiteral("id")) : QString());
        }
    }
    // Goes through all session keys, not just the gathered ones, so nothing of the backup's own
    // session survives by accident. A gathered key outside this list would not be written.
    for (const QString &name : sessionKeys()) {
        const auto value = carried.constFind(name);
        if (value == carried.cend())
            deleteSettingIn(connection, name);
        else
            writeSettingIn(connection, name, *value);
    }
    return goesOn;
}

} // namespace kelmor
