#pragma once

#include "core/database/app_database.h"
#include "core/database/statement_faults.h"
#include "features/sync/peer/peer_repository.h"
#include "support/await_task.h"

#include <QString>

#include <memory>

namespace kelmor::test {

// One device of an exchange: its own database file and its row store. The devices of
// one test share the data root.
struct PeerDevice {
    explicit PeerDevice(const QString &databasePath)
        : faults(std::make_shared<StatementFaults>()),
          database(AppDatabase::Options{databasePath, {}, faults}),
          repository(database)
    {
    }

    std::shared_ptr<StatementFaults> faults;
    AppDatabase database;
    PeerRepository repository;

    void exec(const QString &sql, const SqlParams &params = {})
    {
        await(database.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }

    QVariant scalar(const QString &sql, const SqlParams &params = {})
    {
        return await(database.run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }));
    }

    std::optional<SqlRow> row(const QString &table, const QString &id)
    {
        return await(database.run([table, id](SqlConnection &c) {
            return c.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
        }));
    }

    int count(const QString &table, const QString &where = QStringLiteral("1"), const SqlParams &params = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
    }

    void setOrg(const QString &orgId)
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value, updated_at) VALUES ('sync_org_id', ?, "
                            "'2025-01-01T00:00:00.000')"),
             {orgId});
    }

    void addDocument(const QString &id, const QString &stamp = QStringLiteral("2025-01-01T10:00:00.000"),
                     int isDemo = 0)
    {
        exec(QStringLiteral("INSERT INTO documents (id, document_type, document_number, status, language, created_at, "
                            "updated_at, is_demo, dirty) VALUES (?, 'defect_report', 'D-1', 'draft', 'ru', ?, ?, ?, 0)"),
             {id, stamp, stamp, isDemo});
    }

    // Every row of this device, as another device would receive it.
    QList<PeerRow> everyRow()
    {
        const PeerManifest manifest = await(repository.manifest());
        QList<PeerKey> keys;
        for (auto it = manifest.rows.cbegin(); it != manifest.rows.cend(); ++it)
            keys.append(PeerKey::parse(it.key()));
        return await(repository.rowsFor(keys));
    }
};

} // namespace kelmor::test
