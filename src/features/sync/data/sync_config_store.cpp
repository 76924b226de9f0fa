#include "features/sync/data/sync_config_store.h"

#include "core/settings/settings_table.h"
#include "features/sync/data/credential_store.h"

namespace kelmor {
namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

SyncConfigStore::SyncConfigStore(AppDatabase &database, CredentialStore &credentials, QObject *parent)
    : QObject(parent), m_database(database), m_credentials(credentials)
{
}

QCoro::Task<std::optional<QString>> SyncConfigStore::read(QString key)
{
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
    co_return value == QStringLiteral("true");
}

QCoro::Task<> SyncConfigStore::writeTrueFlag(QString key, bool flag)
{
    return writeOrRemove(key, flag ? std::optional<QString>(QStringLiteral("true")) : std::nullopt);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::accessToken()
{
    return m_credentials.read(key(kAccessTokenKey));
}

QCoro::Task<> SyncConfigStore::setAccessToken(QString token)
{
    auto writing = m_credentials.write(key(kAccessTokenKey), token);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::baseUrl()
{
    return read(QStringLiteral("sync_base_url"));
}

QCoro::Task<> SyncConfigStore::setBaseUrl(QString url)
{
    return write(QStringLiteral("sync_base_url"), url);
}

QCoro::Task<SyncMode> SyncConfigStore::syncMode()
{
    auto reading = read(QStringLiteral("sync_mode"));
    const std::optional<QString> value = co_await std::move(reading);
    co_return syncModeFromStorage(value);
}

QCoro::Task<> SyncConfigStore::setSyncMode(SyncMode mode)
{
    return write(QStringLiteral("sync_mode"), syncModeStorage(mode));
}

QCoro::Task<int> SyncConfigStore::syncIntervalMinutes()
{
    auto reading = read(QStringLiteral("sync_interval_minutes"));
    const std::optional<QString> value = co_await std::move(reading);
    bool ok = false;
    const int minutes = value.value_or(QString()).toInt(&ok);
    co_return (ok && minutes >= 1) ? minutes : 30;
}

QCoro::Task<> SyncConfigStore::setSyncIntervalMinutes(int minutes)
{
    return write(QStringLiteral("sync_interval_minutes"), QString::number(minutes));
}

QCoro::Task<qint64> SyncConfigStore::cursor()
{
    auto reading = read(QStringLiteral("sync_cursor"));
    const std::optional<QString> value = co_await std::move(reading);
    bool ok = false;
    const qint64 cursor = value.value_or(QString()).toLongLong(&ok);
    co_return ok ? cursor : 0;
}

QCoro::Task<> SyncConfigStore::setCursor(qint64 cursor)
{
    return write(QStringLiteral("sync_cursor"), QString::number(cursor));
}

QCoro::Task<std::optional<QString>> SyncConfigStore::userId()
{
    return read(QStringLiteral("sync_user_id"));
}

QCoro::Task<> SyncConfigStore::setUserId(std::optional<QString> id)
{
    auto writing = writeOrRemove(QStringLiteral("sync_user_id"), id);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::orgId()
{
    return read(QStringLiteral("sync_org_id"));
}

QCoro::Task<> SyncConfigStore::setOrgId(std::optional<QString> id)
{
    auto writing = writeOrRemove(QStringLiteral("sync_org_id"), id);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<std::optional<QString>> SyncConfigStore::deviceId()
{
    return read(QStringLiteral("sync_device_id"));
}

QCoro::Task<> SyncConfigStore::setDeviceId(std::optional<QString> id)
{
    return writeOrRemove(QStringLiteral("sync_device_id"), id);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::logoContentHash()
{
    return read(QStringLiteral("sync_logo_content_hash"));
}

QCoro::Task<> SyncConfigStore::setLogoContentHash(std::optional<QString> hash)
{
    return writeOrRemove(QStringLiteral("sync_logo_content_hash"), hash);
}

QCoro::Task<std::optional<QString>> SyncConfigStore::accountEmail()
{
    return read(QStringLiteral("sync_account_email"));
}

QCoro::Task<> SyncConfigStore::setAccountEmail(QString email)
{
    return write(QStringLiteral("sync_account_email"), email);
}

QCoro::Task<bool> SyncConfigStore::isAdmin()
{
    return readTrueFlag(QStringLiteral("sync_is_admin"));
}

QCoro::Task<> SyncConfigStore::setIsAdmin(bool flag)
{
    auto writing = writeTrueFlag(QStringLiteral("sync_is_admin"), flag);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<bool> SyncConfigStore::isManager()
{
    return readTrueFlag(QStringLiteral("sync_is_manager"));
}

QCoro::Task<> SyncConfigStore::setIsManager(bool flag)
{
    auto writing = writeTrueFlag(QStringLiteral("sync_is_manager"), flag);
    co_await std::move(writing);
    Q_EMIT sessionChanged();
}

QCoro::Task<bool> SyncConfigStore::mustChangePassword()
{
    return readTrueFlag(QStringLiteral("sync_must_change_password"));
}

QCoro::Task<> SyncConfigStore::setMustChangePassword(bool flag)
{
    return writeTrueFlag(QStringLiteral("sync_must_change_password"), flag);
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
    co_return *value == QStringLiteral("1");
}

QCoro::Task<> SyncConfigStore::writeFlag(QString key)
{
    return write(key, QStringLiteral("1"));
}

QCoro::Task<> SyncConfigStore::clearSession()
{
    auto forgetting = m_credentials.remove(key(kAccessTokenKey));
    co_await std::move(forgetting);
    for (const char *name : {"sync_device_id", "sync_org_id", "sync_user_id", "sync_cursor", "sync_account_email",
                             "sync_must_change_password", "sync_is_admin", "sync_is_manager",
                             "sync_logo_content_hash"}) {
        auto removing = remove(key(name));
        co_await std::move(removing);
    }
    Q_EMIT sessionChanged();
}

} // namespace kelmor
