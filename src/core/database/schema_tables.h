#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The fixed text of the schema: creation statements, column groups and indexes.
// Every table and column name that schema code puts into SQL text comes from here.
namespace kelmor::schema {

struct ColumnGroup {
    const char *table;
    QStringList definitions; // "name TYPE ..." as given to ALTER TABLE ADD COLUMN
};

// The 27 tables of the current schema. Code that writes a row into a table named by a
// variable checks the name against this list (row_writes.h).
const QStringList &tableNames();

struct IndexDefinition {
    const char *name;
    const char *table;
    // The key exactly as it stands in CREATE INDEX: columns, or a function of one column
    // ("length(document_number)").
    const char *columns;
};

// Creation statements of a new file (plain CREATE TABLE).
extern const char *const kCreateCompanies;
extern const char *const kCreateClients;
extern const char *const kCreateEquipment;
extern const char *const kCreateDefectTemplates;
extern const char *const kCreateDocuments;
extern const char *const kCreateDocumentCounters;
extern const char *const kCreateDefects;
extern const char *const kCreateInspectionStages;
extern const char *const kCreateDocumentPhotos;
extern const char *const kCreateSignatures;
extern const char *const kCreateGeneratedFiles;
extern const char *const kCreateImportLogs;
extern const char *const kCreateAppSettings;

// Table steps that both the creation and the verification pass run (IF NOT EXISTS).
extern const std::vector<const char *> kCreateWorkOrderTables;
extern const char *const kCreatePhotoAnnotations;
extern const std::vector<const char *> kCreateClosedTestingTables;
extern const char *const kCreateEmployees;
extern const char *const kCreateResponsibles;
extern const char *const kCreateDefectCategories;
extern const char *const kCreateRepairObjectTypes;
extern const char *const kCreateParts;
extern const char *const kCreateSyncOutbox;
extern const char *const kCreateSyncOutboxEntityIndex;
extern const ColumnGroup kSyncOutboxSentColumn;

// Column groups.
extern const ColumnGroup kCompanyBrandingColumns;
extern const QStringList kCompanyBrandingFills;
extern const ColumnGroup kWorkOrderDocumentColumns;
extern const ColumnGroup kWorkOrderContactPhoneColumns;
extern const ColumnGroup kWorkOrderServiceMechanicColumns;
extern const ColumnGroup kWorkCompletionDocumentColumns;
extern const ColumnGroup kActDocumentColumns;
extern const std::vector<ColumnGroup> kDocumentColumnGroups; // work order .. lineage, in pass order
extern const ColumnGroup kPartyReferenceDocumentColumns;
extern const ColumnGroup kDocumentLineageColumn;
extern const ColumnGroup kEmployeeManagementColumns;
extern const ColumnGroup kMaterialPartLinkColumn;

// Columns that only the upgrade of an older file adds.
extern const ColumnGroup kPartyContactDocumentColumns;
extern const ColumnGroup kDefectSortOrderColumn;
extern const ColumnGroup kStageSortOrderColumn;
extern const ColumnGroup kImportLogDetailColumns;
extern const ColumnGroup kPhotoSizeColumns;
extern const ColumnGroup kSignatureSignedAtColumn;
extern const std::vector<ColumnGroup> kDemoFlagColumns;
extern const ColumnGroup kRepairObjectDocumentColumns;
extern const ColumnGroup kEmployeeAccountColumn;

// Synchronisation column groups.
extern const QStringList kSyncColumnDefinitions;
extern const QStringList kFileColumnDefinitions;

// Seeds.
extern const QStringList kSeedDefectCategoryNames;
struct BuiltinRepairObjectType {
    const char *key;
    QString name;
};
extern const std::vector<BuiltinRepairObjectType> kBuiltinRepairObjectTypes;
inline constexpr auto kBuiltinSeedTime = "2020-01-01T00:00:00.000Z";

extern const std::vector<IndexDefinition> kIndexes;

} // namespace kelmor::schema
