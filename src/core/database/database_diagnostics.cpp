/*
 * Runs a fixed series of checks on an open database and builds one text from them. Each check is a
 * lambda handed to `probe`, which appends its result or, when it throws a std::exception, the
 * error text, so the checks after it still run. The last check writes to `app_settings`; the
 * others only read.
 */
#include "core/database/database_diagnostics.h"

#include "core/common/local_time.h"
#include "core/database/sql_connection.h"
#include "core/settings/setting_keys.h"

#include <functional>

namespace kelmor {
namespace {

// An empty `column` takes the first column by position; a query without rows gives an empty
// string.
QString joinFirstColumn(SqlConnection &connection, const QString &sql, const QString &column = {})
{
    QStringList values;
    for (const SqlRow &row : connection.query(sql))
        values.append(column.isEmpty() ? row.at(0).toString() : row.text(column));
    return values.join(QLatin1Char(','));
}

} // namespace

QString buildDiagnosticsReport(SqlConnection &connection)
{
    QString report;
    auto probe = [&report](const QString &name, const std::function<QString()> &body) {
        // The line is built whole before it is appended, so a body that throws leaves no half line
        // behind.
        try {
            report += name + QStringLiteral(": ") + body() + QLatin1Char('\n');
        } catch (const std::exception &error) {
            report += name + QStringLiteral(" ERROR: ") + QString::fromUtf8(error.what()) + QLatin1Char('\n');
        }
    };

    probe(QStringLiteral("integrity"),
          [&] { return joinFirstColumn(connection, QStringLiteral("PRAGMA integrity_check")); });
    probe(QStringLiteral("user_version"),
          [&] { return connection.scalar(QStringLiteral("PRAGMA user_version")).toString(); });
    probe(QStringLiteral("foreign_keys"),
          [&] { return connection.scalar(QStringLiteral("PRAGMA foreign_keys")).toString(); });
    probe(QStringLiteral("tables"), [&] {
        return joinFirstColumn(connection,
                               QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    });
    // The first column of `table_info` is an index, so the name is asked for. A missing table
    // gives no rows, hence an empty list and no error.
    probe(QStringLiteral("documents_columns"), [&] {
        return joinFirstColumn(connection, QStringLiteral("PRAGMA table_info(documents)"), QStringLiteral("name"));
    });
    probe(QStringLiteral("write_probe"), [&] {
        const QString key = QString::fromLatin1(setting_keys::kDiagnosticWriteProbe);
        // The upsert copes with a row already stored under the key.
        connection.transaction([&] {
            connection.execute(QStringLiteral("INSERT INTO app_settings (key, value, updated_at) VALUES (?, ?, ?) "
                                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                              "updated_at = excluded.updated_at"),
                               {key, QStringLiteral("1"), localIsoNow()});
            connection.execute(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), {key});
        });
        return QStringLiteral("ok");
    });
    return report;
}

} // namespace kelmor
