#pragma once

#include "core/database/column_map.h"
#include "core/database/sql_connection.h"
#include "core/sync/change_recorder.h"
#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_definition.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;

// Reads and writes the nine reference-directory tables through their definitions. Every
// operation first looks the table up among the definitions and throws
// InvalidArgumentError ("table", "Unsupported directory") for any other name, so only
// the fixed table and column names of the definitions reach SQL text. Writes run in one
// transaction with their change records; deletes are soft.
// A company's primary employee (the application's user) as the company form edits it.
struct PrimaryEmployee {
    QString fullName;
    QString position;
    QString phone;
    QString email;

    // The texts of a stored employee row (the empty text for NULL).
    static PrimaryEmployee fromRow(const DirectoryEntity &row);
};

class DirectoryRepository {
public:
    explicit DirectoryRepository(AppDatabase &database);

    // Every read shows only the rows of its scope (`DirectoryScope`: the organisation's
    // and nobody's rows, demo rows or not).

    // Live rows, most recently updated first.
    QCoro::Task<QList<DirectoryEntity>> list(QString table, DirectoryScope scope);
    // The ids and titles of the live rows, in `list`'s order: what a picker shows. Made
    // on the database worker, so a table of 10,000 rows costs the event loop nothing.
    QCoro::Task<QList<DirectoryRowTitle>> listTitles(QString table, DirectoryScope scope);
    // Live rows whose `parentColumn` equals `parentId`. The column must be one of the
    // table's fields (InvalidArgumentError "parentColumn" otherwise).
    QCoro::Task<QList<DirectoryEntity>> listForParent(QString table, QString parentColumn, QString parentId,
                                                      DirectoryScope scope);
    QCoro::Task<std::optional<DirectoryEntity>> byId(QString table, QString id, DirectoryScope scope);
    // The same read inside the caller's closure on the database worker.
    static std::optional<DirectoryEntity> byIdIn(SqlConnection &connection, const QString &table, const QString &id,
                                                 const DirectoryScope &scope);

    // Inserts a new row (no id) or updates the row with `id`, and returns the row's id.
    // Every field of the definition is written: a field missing from `values` is stored as
    // NULL, a tax number as it is kept (`storeTaxNumbersIn`); keys that are no fields are
    // ignored. A new row that hangs off no other belongs
    // to the organisation of `madeFor` (`DirectoryScope::organisationIn`: a document's
    // picker makes it the document's, whatever the device works for), so a document never
    // names a row its organisation's devices cannot have. Saving an employee as primary
    // demotes the other primary employees of its company, each demotion recorded. A company id
    // (the row's own, or an employee's company) that was folded or re-keyed is written as
    // the row it became, and that row's id is answered.
    QCoro::Task<QString> save(QString table, ColumnMap values, std::optional<QString> id = std::nullopt,
                              DirectoryScope madeFor = DirectoryScope::device());
    // Writes only `changes` (the fields of the definition among them; other keys are
    // ignored) onto the stored row `id`, as a form writes what its user changed: a value
    // the row already holds (a tax number as it is kept) is left out, and when nothing is
    // left nothing is written or queued. Ids follow a folded or re-keyed company as `save`'s do. An employee is
    // made primary, demoting the others of its company, only when `is_primary` is among
    // the changes and turns on. Answers the row's id; throws RecordDeletedError when no
    // live row has it.
    QCoro::Task<QString> saveChanges(QString table, QString id, ColumnMap changes);

    // Soft-deletes the row; rows that point at it are left alone. The company this device
    // is bound to on the sync server is refused (BoundCompanyDeletion).
    QCoro::Task<> deleteRow(QString table, QString id);

    // The most recently updated live, active, primary employee of the company, among the
    // employees the company may name (`DirectoryScope::namedBy`).
    QCoro::Task<std::optional<DirectoryEntity>> primaryEmployee(QString companyId);
    // The same read inside the caller's closure on the database worker.
    static std::optional<SqlRow> primaryEmployeeIn(SqlConnection &connection, const QString &companyId);
    // Who a new document of the company names on this device: the most recently updated
    // live, active employee of the company linked to the signed-in user's account
    // (`account_user_id`), else its primary employee.
    QCoro::Task<std::optional<DirectoryEntity>> employeeForNewDocuments(QString companyId);
    // Writes the company's primary employee (`is_primary` set) as `save` writes an
    // "employees" row: a new one without `id`. Answers the row's id.
    QCoro::Task<QString> savePrimaryEmployee(QString companyId, PrimaryEmployee employee,
                                             std::optional<QString> id);

private:
    QCoro::Task<QList<DirectoryEntity>> select(QString table, std::optional<QString> parentColumn,
                                               std::optional<QString> parentId, DirectoryScope scope);

    AppDatabase &m_database;
    ChangeRecorder m_recorder;
};

// The stored form of an employee's `is_primary` argument: true for a boolean true, a
// number other than 0, or a text that is "1" or "true" after trimming and lower-casing.
bool directoryFlagIsTrue(const QVariant &value);

} // namespace kelmor
