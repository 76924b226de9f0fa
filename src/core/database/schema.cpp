#include "core/database/schema.h"

#include "core/database/schema_steps.h"
#include "core/database/schema_tables.h"
#include "core/database/sql_connection.h"

namespace kelmor {
namespace {

using namespace kelmor::schema;
using namespace kelmor::schema_steps;

QString sql(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

void createSchema(SqlConnection &connection)
{
    for (const char *statement : {kCreateCompanies, kCreateClients, kCreateEquipment, kCreateDefectTemplates,
                                  kCreateDocuments, kCreateDocumentCounters, kCreateDefects, kCreateInspectionStages})
        connection.exec(sql(statement));
    createWorkOrderTables(connection);
    connection.exec(sql(kCreateDocumentPhotos));
    createPhotoAnnotationsTable(connection);
    for (const char *statement : {kCreateSignatures, kCreateGeneratedFiles, kCreateImportLogs, kCreateAppSettings})
        connection.exec(sql(statement));
    createClosedTestingTables(connection);
    createEmployeesTable(connection);
    addEmployeeManagementColumns(connection);
    createResponsiblesTable(connection);
    createDefectCategoriesTable(connection);
    createRepairObjectTypesTable(connection);
    createPartsTable(connection);
    addColumns(connection, kPartyReferenceDocumentColumns);
    addColumns(connection, kDocumentLineageColumn);
    addSyncColumns(connection);
    createSyncTables(connection);
    seedBuiltinRepairObjectTypes(connection);
    createIndexes(connection);
}

void verifySchema(SqlConnection &connection)
{
    if (tableExists(connection, QStringLiteral("companies")))
        addCompanyBrandingColumns(connection);
    if (tableExists(connection, QStringLiteral("documents"))) {
        for (const ColumnGroup &group : kDocumentColumnGroups)
            addColumns(connection, group);
    }
    createWorkOrderTables(connection);
    addColumns(connection, kMaterialPartLinkColumn);
    createClosedTestingTables(connection);
    createPhotoAnnotationsTable(connection);
    createEmployeesTable(connection);
    addEmployeeManagementColumns(connection);
    createResponsiblesTable(connection);
    createDefectCategoriesTable(connection);
    createRepairObjectTypesTable(connection);
    createPartsTable(connection);
    addSyncColumns(connection);
    createSyncTables(connection);
    seedBuiltinRepairObjectTypes(connection);
    createIndexes(connection);
}

} // namespace kelmor
