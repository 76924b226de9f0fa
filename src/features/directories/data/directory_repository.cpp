#include "features/directories/data/directory_repository.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/record_deleted_error.h"
#include "core/database/row_writes.h"
#include "core/database/tax_numbers.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/sync/bound_company.h"
#include "core/sync/row_organisation.h"
#include "features/directories/domain/directory_argument_error.h"

#include <vector>

namespace kelmor {
namespace {

const QString kEmployees = QStringLiteral("employees");

QList<DirectoryEntity> toEntities(const DirectoryDefinition &definition, const std::vector<SqlRow> &rows)
{
    QList<DirectoryEntity> entities;
    entities.reserve(qsizetype(rows.size()));
    for (const SqlRow &row : rows)
        entities.append(DirectoryEntity::fromRow(definition, ColumnMap::fromRow(row)));
    return entities;
}

// Leaves the saved employee as the only live primary one of its company.
void demoteOtherPrimaries(SqlConnection &c, const ChangeRecorder &recorder, const QVariant &companyId,
                          const QString &keptId, const QString &now)
{
    if (companyId.typeId() != QMetaType::QString || companyId.toString().trimmed().isEmpty())
        return;
    const auto rows = c.query(QStringLiteral("SELECT id FROM employees WHERE company_id = ? AND id <> ? "
                                             "AND is_primary = 1 AND deleted_at IS NULL"),
                              {companyId, keptId});
    for (const SqlRow &row : rows) {
        const QString otherId = row.text(QStringLiteral("id"));
        c.execute(QStringLiteral("UPDATE employees SET is_primary = 0, updated_at = ? WHERE id = ?"), {now, otherId});
        recorder.markUpsert(c, kEmployees, otherId);
    }
}

} // namespace

bool directoryFlagIsTrue(const QVariant &value)
{
    if (!value.isValid())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true");
    }
    default:
        return false;
    }
}

DirectoryRepository::DirectoryRepository(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<QList<DirectoryEntity>> DirectoryRepository::select(QString table, std::optional<QString> parentColumn,
                                                                std::optional<QString> parentId, DirectoryScope scope)
{
    const DirectoryDefinition &definition = directoryDefinition(table);
    if (parentColumn && !definition.hasField(*parentColumn))
        throw InvalidArgumentError(QStringLiteral("parentColumn"), QStringLiteral("Not a column of the directory"),
                                   *parentColumn);
    // Both names come from the definition, never from the caller's text.
    auto read = m_database.run([tableName = definition.table, parentColumn, parentId, scope](SqlConnection &c) {
        QString sql = QStringLiteral("SELECT * FROM %1 r WHERE r.deleted_at IS NULL").arg(tableName);
        SqlParams params;
        if (parentColumn) {
            sql += QStringLiteral(" AND r.%1 = ?").arg(*parentColumn);
            params.append(parentId.value_or(QString()));
        }
        sql += QStringLiteral(" AND ") + scope.conditionIn(c, tableName, QStringLiteral("r"), params);
        // Newest change first; rows saved within one millisecond by the order they were written.
        sql += QStringLiteral(" ORDER BY r.updated_at DESC, r.rowid DESC");
        return c.query(sql, params);
    });
    const std::vector<SqlRow> rows = co_await std::move(read);
    co_return toEntities(definition, rows);
}

QCoro::Task<QList<DirectoryEntity>> DirectoryRepository::list(QString table, DirectoryScope scope)
{
    auto read = select(std::move(table), std::nullopt, std::nullopt, std::move(scope));
    QList<DirectoryEntity> entities = co_await std::move(read);
    co_return entities;
}

QCoro::Task<QList<DirectoryRowTitle>> DirectoryRepository::listTitles(QString table, DirectoryScope scope)
{
    const DirectoryDefinition &definition = directoryDefinition(table);
    // Both names come from the definition; the order is `select`'s.
    auto read =
        m_database.run([tableName = definition.table, titleField = definition.titleField, scope](SqlConnection &c) {
            SqlParams params;
            const QString shown = scope.conditionIn(c, tableName, QStringLiteral("r"), params);
            const QString sql = QStringLiteral("SELECT r.id, r.%1 FROM %2 r WHERE r.deleted_at IS NULL AND %3 "
                                               "ORDER BY r.updated_at DESC, r.rowid DESC")
                                    .arg(titleField, tableName, shown);
            QList<DirectoryRowTitle> rows;
            const QString untitled = untitledDirectoryRowTitle();
            c.forEachRow(sql, params, [&rows, &untitled](const SqlRowView &row) {
                // A title as DirectoryEntity::fromRow makes it: only a text that is not blank.
                QString title = row.type(1) == SqlRowView::Type::Text ? row.text(1) : QString();
                rows.append({row.text(0), title.trimmed().isEmpty() ? untitled : std::move(title)});
            });
            return rows;
        });
    QList<DirectoryRowTitle> rows = co_await std::move(read);
    co_return rows;
}

QCoro::Task<QList<DirectoryEntity>> DirectoryRepository::listForParent(QString table, QString parentColumn,
                                                                       QString parentId, DirectoryScope scope)
{
    auto read = select(std::move(table), std::move(parentColumn), std::move(parentId), std::move(scope));
    QList<DirectoryEntity> entities = co_await std::move(read);
    co_return entities;
}

QCoro::Task<std::optional<DirectoryEntity>> DirectoryRepository::byId(QString table, QString id, DirectoryScope scope)
{
    // An unknown table is refused before anything is queued.
    directoryDefinition(table);
    auto read = m_database.run([table, id, scope](SqlConnection &c) { return byIdIn(c, table, id, scope); });
    std::optional<DirectoryEntity> row = co_await std::move(read);
    co_return row;
}

std::optional<DirectoryEntity> DirectoryRepository::byIdIn(SqlConnection &connection, const QString &table,
                                                           const QString &id, const DirectoryScope &scope)
{
    const DirectoryDefinition &definition = directoryDefinition(table);
    SqlParams params{id};
    const QString shown = scope.conditionIn(connection, definition.table, QStringLiteral("r"), params);
    const std::optional<SqlRow> row =
        connection.queryOne(QStringLiteral("SELECT * FROM %1 r WHERE r.id = ? AND r.deleted_at IS NULL AND %2 LIMIT 1")
                                .arg(definition.table, shown),
                            params);
    if (!row)
        return std::nullopt;
    return DirectoryEntity::fromRow(definition, ColumnMap::fromRow(*row));
}

QCoro::Task<QString> DirectoryRepository::save(QString table, ColumnMap values, std::optional<QString> id,
                                               DirectoryScope madeFor)
{
    const DirectoryDefinition &definition = directoryDefinition(table);
    const QString now = localIsoNow();
    const bool isNew = !id.has_value();
    const QString rowId = isNew ? newUuidV4() : *id;

    ColumnMap row;
    for (const DirectoryField &f : definition.fields)
        row.set(f.key, values.contains(f.key) ? values.value(f.key) : QVariant());
    storeTaxNumbersIn(definition.table, row);
    row.set(QStringLiteral("updated_at"), now);

    const bool isEmployee = definition.table == kEmployees;
    bool savedAsPrimary = false;
    if (isEmployee) {
        savedAsPrimary = directoryFlagIsTrue(values.value(QStringLiteral("is_primary")));
        row.set(QStringLiteral("is_primary"), qint64(savedAsPrimary ? 1 : 0));
    }
    // An edited built-in repair object type is the user's own from then on.
    if (definition.table == QLatin1String("repair_object_types") && !isNew)
        row.set(QStringLiteral("builtin_key"), QVariant());
    if (isNew) {
        row.set(QStringLiteral("id"), rowId);
        row.set(QStringLiteral("created_at"), now);
        if (definition.table == QLatin1String("defect_templates"))
            row.set(QStringLiteral("is_active"), qint64(1));
    }

    const QString tableName = definition.table;
    const QVariant companyId = row.value(QStringLiteral("company_id"));
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([given = row, isNew, tableName, givenId = rowId, recorder, savedAsPrimary,
                                         givenCompany = companyId, now, madeFor](SqlConnection &c) {
        // A company folded into another row or re-keyed since the form read it: the
        // save goes to the row it became, and so does an employee of it.
        ColumnMap row = given;
        QString rowId = givenId;
        if (tableName == QLatin1String("companies") && !isNew)
            rowId = currentCompanyIdIn(c, givenId);
        QVariant companyId = givenCompany;
        if (companyId.isValid() && !companyId.isNull()) {
            companyId = currentCompanyIdIn(c, companyId.toString());
            row.set(QStringLiteral("company_id"), companyId);
        }
        if (isNew && !hangsOffAnotherRow(tableName)) {
            // The recorder keeps an organisation the row has.
            if (const std::optional<QString> organisation = madeFor.organisationIn(c))
                row.set(QStringLiteral("org_id"), *organisation);
        }
        if (isNew)
            insertRow(c, tableName, row);
        else
            updateRow(c, tableName, rowId, row);
        recorder.markUpsert(c, tableName, rowId);
        if (savedAsPrimary)
            demoteOtherPrimaries(c, recorder, companyId, rowId, now);
        return rowId;
    });
    const QString savedId = co_await std::move(write);
    co_return savedId;
}

QCoro::Task<QString> DirectoryRepository::saveChanges(QString table, QString id, ColumnMap changes)
{
    const DirectoryDefinition &definition = directoryDefinition(table);
    const QString now = localIsoNow();
    const bool isEmployee = definition.table == kEmployees;
    ColumnMap given;
    for (const DirectoryField &f : definition.fields) {
        if (!changes.contains(f.key))
            continue;
        if (isEmployee && f.key == QLatin1String("is_primary"))
            given.set(f.key, qint64(directoryFlagIsTrue(changes.value(f.key)) ? 1 : 0));
        else
            given.set(f.key, changes.value(f.key));
    }
    // Compared with the row as it will be kept: a tax number typed again with spaces is no change.
    storeTaxNumbersIn(definition.table, given);

    const QString tableName = definition.table;
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([given, tableName, givenId = id, recorder, isEmployee, now](SqlConnection &c) {
        const QString rowId = tableName == QLatin1String("companies") ? currentCompanyIdIn(c, givenId) : givenId;
        const std::optional<SqlRow> stored = c.queryOne(
            QStringLiteral("SELECT * FROM %1 WHERE id = ? AND deleted_at IS NULL LIMIT 1").arg(tableName), {rowId});
        if (!stored)
            throw RecordDeletedError(tableName, rowId);
        ColumnMap row;
        for (const auto &[column, value] : given.entries()) {
            QVariant written = value;
            if (column == QLatin1String("company_id") && value.isValid() && !value.isNull())
                written = currentCompanyIdIn(c, value.toString());
            if (stored->value(column) != written)
                row.set(column, written);
        }
        if (row.isEmpty())
            return rowId;
        row.set(QStringLiteral("updated_at"), now);
        // An edited built-in repair object type is the user's own from then on.
        if (tableName == QLatin1String("repair_object_types"))
            row.set(QStringLiteral("builtin_key"), QVariant());
        updateRow(c, tableName, rowId, row);
        recorder.markUpsert(c, tableName, rowId);
        if (isEmployee && row.value(QStringLiteral("is_primary")) == QVariant(qint64(1))) {
            const QVariant companyId = row.contains(QStringLiteral("company_id"))
                                           ? row.value(QStringLiteral("company_id"))
                                           : stored->value(QStringLiteral("company_id"));
            demoteOtherPrimaries(c, recorder, companyId, rowId, now);
        }
        return rowId;
    });
    const QString savedId = co_await std::move(write);
    co_return savedId;
}

QCoro::Task<> DirectoryRepository::deleteRow(QString table, QString id)
{
    const ChangeRecorder recorder = m_recorder;
    auto write = m_database.transaction([table, id, recorder](SqlConnection &c) {
        const DirectoryDefinition &definition = directoryDefinition(table);
        refuseDeletingBoundCompany(c, definition.table, id);
        recorder.markDelete(c, definition.table, id);
    });
    co_await std::move(write);
}

QCoro::Task<std::optional<DirectoryEntity>> DirectoryRepository::primaryEmployee(QString companyId)
{
    auto read = m_database.run([companyId](SqlConnection &c) { return primaryEmployeeIn(c, companyId); });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return DirectoryEntity::fromRow(directoryDefinition(kEmployees), ColumnMap::fromRow(*row));
}

std::optional<SqlRow> DirectoryRepository::primaryEmployeeIn(SqlConnection &connection, const QString &companyId)
{
    SqlParams params{companyId};
    const QString shown = DirectoryScope::namedBy(QStringLiteral("companies"), companyId)
                              .conditionIn(connection, kEmployees, QStringLiteral("r"), params);
    return connection.queryOne(QStringLiteral("SELECT * FROM employees r WHERE r.company_id = ? AND r.is_primary = 1 "
                                              "AND r.is_active = 1 AND r.deleted_at IS NULL AND %1 "
                                              "ORDER BY r.updated_at DESC LIMIT 1")
                                   .arg(shown),
                               params);
}

QCoro::Task<std::optional<DirectoryEntity>> DirectoryRepository::employeeForNewDocuments(QString companyId)
{
    auto read = m_database.run([companyId](SqlConnection &c) {
        const std::optional<QString> user = readSettingIn(c, QString::fromLatin1(setting_keys::kSyncUserId));
        std::optional<SqlRow> row;
        if (user && !user->isEmpty())
            row = c.queryOne(QStringLiteral("SELECT * FROM employees WHERE company_id = ? AND account_user_id = ? "
                                            "AND is_active = 1 AND deleted_at IS NULL "
                                            "ORDER BY updated_at DESC LIMIT 1"),
                             {companyId, *user});
        return row ? row : primaryEmployeeIn(c, companyId);
    });
    const std::optional<SqlRow> row = co_await std::move(read);
    if (!row)
        co_return std::nullopt;
    co_return DirectoryEntity::fromRow(directoryDefinition(kEmployees), ColumnMap::fromRow(*row));
}

QCoro::Task<QString> DirectoryRepository::savePrimaryEmployee(QString companyId, PrimaryEmployee employee,
                                                              std::optional<QString> id)
{
    ColumnMap values;
    values.set(QStringLiteral("company_id"), companyId);
    values.set(QStringLiteral("full_name"), employee.fullName);
    values.set(QStringLiteral("position"), employee.position);
    values.set(QStringLiteral("phone"), employee.phone);
    values.set(QStringLiteral("email"), employee.email);
    values.set(QStringLiteral("is_primary"), QStringLiteral("1"));
    return save(kEmployees, std::move(values), std::move(id));
}

PrimaryEmployee PrimaryEmployee::fromRow(const DirectoryEntity &row)
{
    const auto text = [&row](const char *column) {
        const QVariant value = row.values.value(QLatin1String(column));
        return value.isNull() ? QString() : value.toString();
    };
    return {text("full_name"), text("position"), text("phone"), text("email")};
}

} // namespace kelmor
