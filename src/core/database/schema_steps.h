#pragma once

#include "core/database/column_target.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kelmor {

class SqlConnection;

namespace schema {
struct ColumnGroup;
}

// The idempotent steps that build the schema, shared by the creation of a new file, the
// upgrade of an older one and the verification pass of every open. Each step adds only
// what is missing. Table and column names come from the fixed schema text only.
namespace schema_steps {

bool tableExists(SqlConnection &connection, const QString &table);
QStringList columnNames(SqlConnection &connection, const QString &table);
// Adds a column, or each of several, that the table lacks; the table must exist.
void addColumn(SqlConnection &connection, const QString &table, const QString &definition);
void addColumns(SqlConnection &connection, const QString &table, const QStringList &definitions);
void addColumns(SqlConnection &connection, const schema::ColumnGroup &group);
void addColumns(ColumnTarget &target, const schema::ColumnGroup &group);
// A test seam: `hook` runs on the database worker each time a step has read a table's
// columns and is about to add one it found missing, with the connection that adds it, so
// that a test can stop an open between the two. The application sets none; an empty
// hook removes it.
void setBeforeAddingColumnHook(std::function<void(SqlConnection &)> hook);

void addCompanyBrandingColumns(SqlConnection &connection);
void addEmployeeManagementColumns(SqlConnection &connection);
void addEmployeeManagementColumns(ColumnTarget &target);
void createWorkOrderTables(SqlConnection &connection);
void createClosedTestingTables(SqlConnection &connection);
void createPhotoAnnotationsTable(SqlConnection &connection);
void createEmployeesTable(SqlConnection &connection);
void createResponsiblesTable(SqlConnection &connection);
void createDefectCategoriesTable(SqlConnection &connection);
void seedDefectCategories(SqlConnection &connection);
void createRepairObjectTypesTable(SqlConnection &connection);
void createPartsTable(SqlConnection &connection);
void addSyncColumns(SqlConnection &connection);
void addSyncColumns(ColumnTarget &target);
void fillSyncColumns(SqlConnection &connection);
void createSyncTables(SqlConnection &connection);
void addRepairObjectTypeKeyColumn(ColumnTarget &target);
void seedBuiltinRepairObjectTypes(SqlConnection &connection);
void createIndexes(SqlConnection &connection);

} // namespace schema_steps
} // namespace kelmor
