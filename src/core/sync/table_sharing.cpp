/*
 * Declares, for each synchronised table, what its rows hang off, which columns belong to the
 * device, whether it has a demo mark and which id prefix its built-in rows use. The declarations
 * are built once, on first use, and then only read. The demo and organisation lookups recurse
 * along the holders, so these must never form a cycle; the longest chain runs from photograph
 * marks through photographs and documents to companies.
 */
#include "core/sync/table_sharing.h"

#include "core/sync/synced_tables.h"

#include <QHash>

#include <stdexcept>

namespace kelmor {
namespace {

QHash<QString, TableSharing> declareTables()
{
    const QString lastSynced = QStringLiteral("last_synced_at");
    const QSet<QString> fileState{QStringLiteral("blob_status"), QStringLiteral("blob_key"), lastSynced};
    const auto withFileState = [&fileState](QSet<QString> columns) { return columns.unite(fileState); };
    const TableSharing::Holder company{QStringLiteral("companies"), QStringLiteral("company_id")};
    const TableSharing::Holder document{QStringLiteral("documents"), QStringLiteral("document_id")};

    QHash<QString, TableSharing> tables;
    // Gives each table its default entry first. The lookups by name below then find an existing
    // entry; a name absent from syncedTables would silently gain one without `last_synced_at`, and
    // sharingOf would accept it.
    for (const QString &table : syncedTables())
        tables.insert(table, TableSharing{std::nullopt, {lastSynced}, false, QString()});

    TableSharing &companies = tables[QStringLiteral("companies")];
    companies.deviceColumns += {QStringLiteral("logo_path"), QStringLiteral("logo_original_path"),
                                QStringLiteral("logo_optimized_path"), QStringLiteral("is_active")};
    companies.demoFlag = true;
    for (const char *table : {"clients", "equipment", "responsibles", "defect_templates", "parts"})
        tables[QString::fromLatin1(table)].demoFlag = true;
    TableSharing &employees = tables[QStringLiteral("employees")];
    employees.holder = company;
    employees.demoFlag = true;
    tables[QStringLiteral("defect_categories")].builtInIdPrefix = QStringLiteral("seed_defect_category_");
    tables[QStringLiteral("repair_object_types")].builtInIdPrefix = QStringLiteral("builtin_repair_object_");

    TableSharing &documents = tables[QStringLiteral("documents")];
    documents.holder = company;
    documents.demoFlag = true;
    documents.deviceColumns += {QStringLiteral("pdf_path"), QStringLiteral("is_pdf_outdated")};
    for (const QString &table : documentOwnedTables()) {
        if (table != QLatin1String("documents"))
            tables[table].holder = document;
    }
    // Must follow the loop, which has just given this table the document as holder; its rows name
    // a photograph instead.
    tables[QStringLiteral("photo_annotations")].holder =
        TableSharing::Holder{QStringLiteral("document_photos"), QStringLiteral("photo_id")};
    // This assignment replaces the default set rather than adding to it. `last_synced_at` survives
    // because `fileState` contains it.
    tables[QStringLiteral("document_photos")].deviceColumns =
        withFileState({QStringLiteral("original_path"), QStringLiteral("optimized_path"),
                       QStringLiteral("annotated_path"), QStringLiteral("thumbnail_path")});
    tables[QStringLiteral("signatures")].deviceColumns = withFileState({QStringLiteral("signature_image_path")});
    tables[QStringLiteral("generated_files")].deviceColumns = withFileState({QStringLiteral("file_path")});
    return tables;
}

const QHash<QString, TableSharing> &declaredTables()
{
    static const QHash<QString, TableSharing> tables = declareTables();
    return tables;
}

} // namespace

const TableSharing &sharingOf(const QString &table)
{
    // An unknown table throws here, whereas isDeviceColumn answers false for it.
    const auto found = declaredTables().constFind(table);
    if (found == declaredTables().cend())
        throw std::invalid_argument("Not a synchronised table");
    return found.value();
}

bool isDeviceColumn(const QString &table, const QString &column)
{
    const auto found = declaredTables().constFind(table);
    return found != declaredTables().cend() && found->deviceColumns.contains(column);
}

const QSet<QString> &anyDeviceColumns()
{
    // A column is included if even one table declares it: `is_active` is in this set because of
    // `companies`, though isDeviceColumn("clients", "is_active") is false.
    static const QSet<QString> columns = [] {
        QSet<QString> all;
        for (const TableSharing &table : declaredTables())
            all.unite(table.deviceColumns);
        return all;
    }();
    return columns;
}

} // namespace kelmor
