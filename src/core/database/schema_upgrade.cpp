/*
 * Brings an older database file to the current schema by walking a fixed table of steps, functions
 * that take only the connection and create tables, add columns, build indexes or rewrite rows.
 * upgradeSchema tests each bound against the version the file had at the start, so a version 1
 * file runs the whole table and a newer one only part of it. The steps overlap, asking more than
 * once for the same tables, sync columns and indexes, so what they call must accept a file that
 * already has them. The transaction belongs to the caller.
 */
#include "core/database/schema_upgrade.h"

#include "core/database/schema_steps.h"
#include "core/database/schema_tables.h"
#include "core/database/sql_connection.h"

#include <QRegularExpression>

namespace kelmor {
namespace {

using namespace kelmor::schema;
using namespace kelmor::schema_steps;

// The creation statement of a first-version table, made idempotent. The tables that the
// upgrade adds to an older file get no foreign keys, as the files of those versions had.
QString createIfMissing(const char *statement, bool withForeignKeys)
{
    QString text = QString::fromUtf8(statement);
    // The pattern is anchored to the start of the text, so a statement must begin with exactly
    // "CREATE TABLE " to become repeatable. A table that already exists is left as it is, columns
    // included.
    text.replace(QRegularExpression(QStringLiteral("^CREATE TABLE ")), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    // The match takes the comma before the clause and runs to the end of that line: "x TEXT,\n
    // FOREIGN KEY (x) REFERENCES t(id)\n)" becomes "x TEXT\n)". The closing parenthesis of the
    // table therefore has to stand on a line of its own.
    if (!withForeignKeys)
        text.remove(QRegularExpression(QStringLiteral(",\\s*FOREIGN KEY[^\\n]*")));
    return text;
}

void addDocumentPartyContactColumns(SqlConnection &c)
{
    addColumns(c, kPartyContactDocumentColumns);
    addColumns(c, kDefectSortOrderColumn);
    addColumns(c, kStageSortOrderColumn);
    c.exec(createIfMissing(kCreateDocumentCounters, true));
    // Needs the sort_order columns added above. A defect numbered 4 with sort_order 0 gets 4,
    // while one that already has sort_order 2 keeps it.
    c.exec(QStringLiteral("UPDATE defects SET sort_order = number WHERE sort_order = 0"));
    c.exec(QStringLiteral("UPDATE inspection_stages SET sort_order = number WHERE sort_order = 0"));
    createIndexes(c);
}

void createPhotoTables(SqlConnection &c)
{
    c.exec(createIfMissing(kCreateDocumentPhotos, false));
    c.exec(createIfMissing(kCreateGeneratedFiles, false));
    createPhotoAnnotationsTable(c);
    createIndexes(c);
}

void createImportLogs(SqlConnection &c)
{
    c.exec(createIfMissing(kCreateImportLogs, true));
    // Matters for a file whose import log table was already there, since the creation above then
    // changes nothing.
    addColumns(c, kImportLogDetailColumns);
    createIndexes(c);
}

void createAppSettings(SqlConnection &c)
{
    c.exec(createIfMissing(kCreateAppSettings, true));
}

void addPhotoSizeColumns(SqlConnection &c)
{
    addColumns(c, kPhotoSizeColumns);
    createIndexes(c);
}

void createAnnotations(SqlConnection &c)
{
    createPhotoAnnotationsTable(c);
    createIndexes(c);
}

void addSignedAt(SqlConnection &c)
{
    addColumns(c, kSignatureSignedAtColumn);
    createIndexes(c);
}

void addDemoFlags(SqlConnection &c)
{
    for (const ColumnGroup &group : kDemoFlagColumns)
        addColumns(c, group);
    createIndexes(c);
}

void addRepairObjectColumns(SqlConnection &c)
{
    addColumns(c, kRepairObjectDocumentColumns);
    createIndexes(c);
}

void createTestingTables(SqlConnection &c)
{
    createClosedTestingTables(c);
    createIndexes(c);
}

void addBranding(SqlConnection &c)
{
    addCompanyBrandingColumns(c);
    createIndexes(c);
}

void addWorkOrders(SqlConnection &c)
{
    addColumns(c, kWorkOrderDocumentColumns);
    createWorkOrderTables(c);
    createIndexes(c);
}

void addWorkCompletion(SqlConnection &c)
{
    addColumns(c, kWorkCompletionDocumentColumns);
}

void addContactPhones(SqlConnection &c)
{
    addColumns(c, kWorkOrderContactPhoneColumns);
}

void createEmployees(SqlConnection &c)
{
    createEmployeesTable(c);
    createIndexes(c);
}

void addServiceMechanic(SqlConnection &c)
{
    addColumns(c, kWorkOrderServiceMechanicColumns);
}

void addActColumns(SqlConnection &c)
{
    addColumns(c, kActDocumentColumns);
}

void addSync(SqlConnection &c)
{
    addSyncColumns(c);
    createSyncTables(c);
    createIndexes(c);
}

void addResponsibles(SqlConnection &c)
{
    createResponsiblesTable(c);
    addEmployeeManagementColumns(c);
    addColumns(c, kPartyReferenceDocumentColumns);
    // Has to follow the table creation: in a file below version 19 the addSync step ran before
    // this table was made, and in a newer file it does not run at all.
    addSyncColumns(c);
    createIndexes(c);
}

void addDefectCategories(SqlConnection &c)
{
    createDefectCategoriesTable(c);
    addSyncColumns(c);
    createIndexes(c);
}

void addLineage(SqlConnection &c)
{
    addColumns(c, kDocumentLineageColumn);
    createIndexes(c);
}

void addParts(SqlConnection &c)
{
    createPartsTable(c);
    addSyncColumns(c);
    createIndexes(c);
}

void addMaterialParts(SqlConnection &c)
{
    createWorkOrderTables(c);
    addColumns(c, kMaterialPartLinkColumn);
    createIndexes(c);
}

void addEmployeeAccount(SqlConnection &c)
{
    // A file below version 16 has been through createEmployees by now, because this step stands
    // after the whole ascending group.
    if (tableExists(c, QStringLiteral("employees")))
        addColumns(c, kEmployeeAccountColumn);
}

void removeOldRepairObjectSeeds(SqlConnection &c)
{
    // For a file below version 26 this runs ahead of addRepairObjectTypes, so the table may be
    // absent. It also runs after seedBuiltinRepairObjectTypes, so a row seeded there must not have
    // an id that fits this pattern.
    if (tableExists(c, QStringLiteral("repair_object_types")))
        c.exec(QStringLiteral("DELETE FROM repair_object_types WHERE id LIKE 'seed_repair_object_type_%'"));
}

void addRepairObjectTypes(SqlConnection &c)
{
    createRepairObjectTypesTable(c);
    addSyncColumns(c);
    createIndexes(c);
}

struct UpgradeStep {
    int bound; // runs when the stored version is below it
    void (*apply)(SqlConnection &);
};

// In the order they run: the first group by ascending bound, then the second by
// descending bound.
constexpr UpgradeStep kUpgradeSteps[] = {
    {2, addDocumentPartyContactColumns},
    {3, createPhotoTables},
    {4, createImportLogs},
    {5, createAppSettings},
    {6, addPhotoSizeColumns},
    {7, createAnnotations},
    {8, addSignedAt},
    {9, addDemoFlags},
    {10, addRepairObjectColumns},
    {11, createTestingTables},
    {12, addBranding},
    {13, addWorkOrders},
    {14, addWorkCompletion},
    {15, addContactPhones},
    {16, createEmployees},
    {17, addServiceMechanic},
    {18, addActColumns},
    {19, addSync},
    {20, addResponsibles},
    {21, addDefectCategories},
    {22, addLineage},
    {23, addParts},
    {24, addMaterialParts},
    {30, addEmployeeAccount},
    {29, seedBuiltinRepairObjectTypes},
    {28, addSyncColumns},
    {27, removeOldRepairObjectSeeds},
    {26, addRepairObjectTypes},
    {25, moveGeneralPhotoCommentToDocument},
};

} // namespace

void upgradeSchema(SqlConnection &connection, int fromVersion, int toVersion)
{
    Q_UNUSED(toVersion);
    // The loop must not stop at the first bound that fails the test, as the bounds fall again near
    // the end. Version 27 skips everything up to bound 24, runs 30, 29 and 28, then skips the
    // rest.
    for (const UpgradeStep &step : kUpgradeSteps) {
        if (fromVersion < step.bound)
            step.apply(connection);
    }
}

void moveGeneralPhotoCommentToDocument(SqlConnection &connection)
{
    if (!tableExists(connection, QStringLiteral("document_photos")))
        return;
    const QStringList columns = columnNames(connection, QStringLiteral("document_photos"));
    // Without these columns the statement below would fail and undo the whole upgrade, so such a
    // file is left unchanged.
    for (const char *needed : {"comment", "defect_id", "inspection_stage_id"}) {
        if (!columns.contains(QString::fromLatin1(needed)))
            return;
    }
    // "Present" means not empty once white space is trimmed from both ends.
    static const QString kBlank = QStringLiteral("' ' || char(9, 10, 11, 12, 13)");
    // Correlated with the documents row being updated. With photographs at sort_order 0 (only a
    // tab), 1 ("Roof") and 2 ("Wall") it yields "Roof"; equal sort_order falls back to created_at.
    const QString firstGeneralComment =
        QStringLiteral("SELECT p.comment FROM document_photos p WHERE p.document_id = documents.id "
                       "AND p.defect_id IS NULL AND p.inspection_stage_id IS NULL AND p.deleted_at IS NULL "
                       "AND p.comment IS NOT NULL AND TRIM(p.comment, %1) <> '' "
                       "ORDER BY p.sort_order, p.created_at LIMIT 1")
            .arg(kBlank);
    // EXISTS keeps a document without a usable photo comment from being set to NULL. The text is
    // copied untrimmed and the photograph keeps its own, and a second run passes over documents
    // already filled.
    connection.exec(QStringLiteral("UPDATE documents SET general_photo_comment = (%1) "
                                   "WHERE (general_photo_comment IS NULL OR TRIM(general_photo_comment, %2) = '') "
                                   "AND EXISTS (%1)")
                        .arg(firstGeneralComment, kBlank));
}

} // namespace kelmor
