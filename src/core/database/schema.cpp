/*
 * Brings a database file to the current set of tables, columns, seed rows and indexes, in two
 * ways. For a new file the creation statements are collected in memory, the column steps extend
 * them, and only then do they reach the engine. For an existing file the steps run against the
 * file itself and add what it lacks. In both, tables come before their columns, columns before the
 * seed rows that name them, and indexes after all of these.
 */
#include "core/database/schema.h"

#include "core/database/new_table_statements.h"
#include "core/database/schema_steps.h"
#include "core/database/schema_tables.h"
#include "core/database/sql_connection.h"
#include "core/sync/untouched_rows.h"

namespace kelmor {
namespace {

using namespace kelmor::schema;
using namespace kelmor::schema_steps;

QString schemaSql(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Every table of a new file is created with all its columns in one statement; the
// steps that add columns to an existing file write them into these statements instead.
void createSchema(SqlConnection &connection)
{
    NewTableStatements tables;
    for (const char *statement : {kCreateCompanies, kCreateClients, kCreateEquipment, kCreateDefectTemplates,
                                  kCreateDocuments, kCreateDocumentCounters, kCreateDefects, kCreateInspectionStages})
        tables.addTable(schemaSql(statement));
    for (const char *statement : kCreateWorkOrderTables)
        tables.addTable(schemaSql(statement));
    for (const char *statement : {kCreateDocumentPhotos, kCreatePhotoAnnotations, kCreateSignatures,
                                  kCreateGeneratedFiles, kCreateImportLogs, kCreateAppSettings})
        tables.addTable(schemaSql(statement));
    for (const char *statement : kCreateClosedTestingTables)
        tables.addTable(schemaSql(statement));
    for (const char *statement : {kCreateEmployees, kCreateResponsibles, kCreateDefectCategories,
                                  kCreateRepairObjectTypes, kCreateParts})
        tables.addTable(schemaSql(statement));

    addEmployeeManagementColumns(tables);
    addColumns(tables, kPartyReferenceDocumentColumns);
    addColumns(tables, kDocumentLineageColumn);
    addSyncColumns(tables);
    addRepairObjectTypeKeyColumn(tables);

    // The column steps must be done by now: a column added to the collected statements later would
    // no longer reach the file.
    for (const QString &statement : tables.statements())
        connection.exec(statement);
    seedDefectCategories(connection);
    createSyncTables(connection);
    // The insert names builtin_key, rev, dirty and deleted_at, none of which stands in the table's
    // own creation statement, so both column steps must come before it.
    seedBuiltinRepairObjectTypes(connection);
    createIndexes(connection);
    settleUntouchedBuiltInRowsIn(connection);
}

void verifySchema(SqlConnection &connection)
{
    // Adding a column to a table that does not exist is an error in SQLite, and no step here
    // creates companies or documents.
    if (tableExists(connection, QStringLiteral("companies")))
        addCompanyBrandingColumns(connection);
    if (tableExists(connection, QStringLiteral("documents"))) {
        for (const ColumnGroup &group : kDocumentColumnGroups)
            addColumns(connection, group);
    }
    createWorkOrderTables(connection);
    // Needs the work order tables from the step before, and must precede createIndexes, which
    // passes over idx_wom_part while part_id is absent.
    addColumns(connection, kMaterialPartLinkColumn);
    createClosedTestingTables(connection);
    createPhotoAnnotationsTable(connection);
    createEmployeesTable(connection);
    addEmployeeManagementColumns(connection);
    createResponsiblesTable(connection);
    createDefectCategoriesTable(connection);
    createRepairObjectTypesTable(connection);
    createPartsTable(connection);
    // Handles only tables that exist at this moment, so it follows all the steps that create
    // synchronised tables.
    addSyncColumns(connection);
    createSyncTables(connection);
    seedBuiltinRepairObjectTypes(connection);
    createIndexes(connection);
    settleUntouchedBuiltInRowsIn(connection);
}

} // namespace kelmor
