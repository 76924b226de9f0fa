#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class SqlConnection;

// Rows of `app_settings`, one per key. Every call awaits the database (and so may open it).
QCoro::Task<std::optional<QString>> readSetting(AppDatabase &database, QString key);
// Inserts the row or overwrites its value and time.
QCoro::Task<> writeSetting(AppDatabase &database, QString key, QString value);
QCoro::Task<> deleteSetting(AppDatabase &database, QString key);
// The same inside the caller's closure (and so its transaction).
std::optional<QString> readSettingIn(SqlConnection &connection, const QString &key);
void writeSettingIn(SqlConnection &connection, const QString &key, const QString &value);
void deleteSettingIn(SqlConnection &connection, const QString &key);

} // namespace kelmor
