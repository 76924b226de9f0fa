/*
 * Reads, writes and deletes single rows of app_settings. The coroutines pass a lambda to
 * database.run and await it, while the functions ending in In run the SQL on a connection the
 * caller already holds, so they can join other statements there.
 */
#include "core/settings/settings_table.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"

namespace kelmor {

QCoro::Task<std::optional<QString>> readSetting(AppDatabase &database, QString key)
{
    // The key is captured by value, so the lambda owns its copy.
    auto reading = database.run([key](SqlConnection &connection) { return readSettingIn(connection, key); });
    std::optional<QString> value = co_await std::move(reading);
    co_return value;
}

QCoro::Task<> writeSetting(AppDatabase &database, QString key, QString value)
{
    auto writing = database.run([key, value](SqlConnection &connection) { writeSettingIn(connection, key, value); });
    co_await std::move(writing);
}

std::optional<QString> readSettingIn(SqlConnection &connection, const QString &key)
{
    const QVariant value =
        connection.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"), {key});
    // Only an invalid value means none; a stored empty string comes back as an empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void writeSettingIn(SqlConnection &connection, const QString &key, const QString &value)
{
    // The upsert needs key to be unique: writing "dark" over "light" leaves one row, with a new
    // time. A null string is stored as an empty one and does not remove the row.
    connection.execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?) "
                                      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                      "updated_at = excluded.updated_at"),
                       {key, value.isNull() ? QStringLiteral("") : value, localIsoNow()});
}

QCoro::Task<> deleteSetting(AppDatabase &database, QString key)
{
    auto deleting = database.run([key](SqlConnection &connection) { deleteSettingIn(connection, key); });
    co_await std::move(deleting);
}

void deleteSettingIn(SqlConnection &connection, const QString &key)
{
    // A key without a row is no error; nothing is deleted.
    connection.execute(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), {key});
}

} // namespace kelmor
