/*
 * Holds the fixed table lists that decide what synchronisation covers, and the membership tests
 * over them. Each list is built on first use and lives until the program ends, so the returned
 * references stay valid.
 */
#include "core/sync/synced_tables.h"

namespace kelmor {

const QStringList &syncedTables()
{
    // Holders stand before what hangs off them: `companies` before `documents`, `document_photos`
    // before `photo_annotations`. Keep that order when adding a table.
    static const QStringList tables{
        QStringLiteral("companies"),
        QStringLiteral("clients"),
        QStringLiteral("equipment"),
        QStringLiteral("employees"),
        QStringLiteral("responsibles"),
        QStringLiteral("defect_templates"),
        QStringLiteral("defect_categories"),
        QStringLiteral("repair_object_types"),
        QStringLiteral("parts"),
        QStringLiteral("documents"),
        QStringLiteral("defects"),
        QStringLiteral("inspection_stages"),
        QStringLiteral("work_order_operations"),
        QStringLiteral("work_order_cost_lines"),
        QStringLiteral("work_order_materials"),
        QStringLiteral("work_order_periods"),
        QStringLiteral("document_photos"),
        QStringLiteral("signatures"),
        QStringLiteral("generated_files"),
        QStringLiteral("photo_annotations"),
    };
    return tables;
}

const QStringList &documentOwnedTables()
{
    // Each name must also be in syncedTables. Except for `documents` and `photo_annotations`, each
    // table also needs a `document_id` column, because the deletion SQL names it.
    static const QStringList tables{
        QStringLiteral("documents"),
        QStringLiteral("defects"),
        QStringLiteral("inspection_stages"),
        QStringLiteral("work_order_operations"),
        QStringLiteral("work_order_cost_lines"),
        QStringLiteral("work_order_materials"),
        QStringLiteral("work_order_periods"),
        QStringLiteral("document_photos"),
        QStringLiteral("signatures"),
        QStringLiteral("photo_annotations"),
        QStringLiteral("generated_files"),
    };
    return tables;
}

const QStringList &fileTables()
{
    static const QStringList tables{
        QStringLiteral("document_photos"),
        QStringLiteral("signatures"),
        QStringLiteral("generated_files"),
    };
    return tables;
}

bool isSyncedTable(const QString &table)
{
    // SQLite itself ignores case in table names, but "Documents" fails here, so one spelling
    // serves as the key everywhere.
    return syncedTables().contains(table, Qt::CaseSensitive);
}

bool isDocumentOwnedTable(const QString &table)
{
    return documentOwnedTables().contains(table, Qt::CaseSensitive);
}

} // namespace kelmor
