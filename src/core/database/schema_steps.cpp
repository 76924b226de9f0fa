/*
 * Implements the schema steps as checks of what the file holds followed by the statements for what
 * it lacks. Column steps written against ColumnTarget serve both a new file's collected statements
 * and an open file, for which FileColumns compares the definitions with the table's real columns.
 * Fills and seeds follow the columns they name, and createIndexes comes last because it skips an
 * index whose columns are absent. The steps mostly leave the transaction to the caller;
 * seedDefectCategories opens one when none is running.
 */
#include "core/database/schema_steps.h"

#include "core/common/local_time.h"
#include "core/database/schema_tables.h"
#include "core/database/sql_connection.h"
#include "core/sync/synced_tables.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

namespace kelmor::schema_steps {

using namespace kelmor::schema;

namespace {

QString sql(const char *text)
{
    return QString::fromUtf8(text);
}

// Guards the hook below, which may be set on one thread while the database worker reads it.
std::mutex beforeAddingColumnHookMutex;
std::function<void(SqlConnection &)> beforeAddingColumnHook;

void runBeforeAddingColumnHook(SqlConnection &connection)
{
    std::function<void(SqlConnection &)> hook;
    {
        // The hook is copied under the lock and called after its release, so a hook that blocks
        // for long, or that sets another hook, cannot deadlock on this mutex.
        const std::lock_guard lock(beforeAddingColumnHookMutex);
        hook = beforeAddingColumnHook;
    }
    if (hook)
        hook(connection);
}

} // namespace

// The name is compared exactly, letter case included, although SQLite itself ignores case in table
// names. Views and indexes do not count.
bool tableExists(SqlConnection &connection, const QString &table)
{
    return connection
        .queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .has_value();
}

QStringList columnNames(SqlConnection &connection, const QString &table)
{
    QStringList names;
    for (const SqlRow &row : connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names.append(row.text(QStringLiteral("name")));
    return names;
}

bool FileColumns::hasTable(const QString &table)
{
    return tableExists(m_connection, table);
}

// Reads the table's columns once. `table` and the definitions come from the fixed
// schema text only.
void FileColumns::addColumns(const QString &table, const QStringList &definitions)
{
    // Compiled once: every opening of the file reads some eight hundred definitions.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QStringList present = columnNames(m_connection, table);
    for (const QString &definition : definitions) {
        const QString trimmed = definition.trimmed();
        // The column's name is the first word of its definition: "is_active INTEGER NOT NULL
        // DEFAULT 0" gives is_active.
        const QString column = trimmed.section(whitespace, 0, 0);
        if (present.contains(column))
            continue;
        runBeforeAddingColumnHook(m_connection);
        // SQLite adds a NOT NULL column only with a default that is not NULL, so a definition with
        // NOT NULL must carry one. Rows already in the table then read that default.
        m_connection.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, trimmed));
        // Keeps the list true to the table, so a column defined twice in one call is added once.
        present.append(column);
    }
}

void setBeforeAddingColumnHook(std::function<void(SqlConnection &)> hook)
{
    const std::lock_guard lock(beforeAddingColumnHookMutex);
    beforeAddingColumnHook = std::move(hook);
}

void addColumns(SqlConnection &connection, const QString &table, const QStringList &definitions)
{
    FileColumns(connection).addColumns(table, definitions);
}

void addColumn(SqlConnection &connection, const QString &table, const QString &definition)
{
    addColumns(connection, table, QStringList{definition});
}

void addColumns(SqlConnection &connection, const ColumnGroup &group)
{
    FileColumns target(connection);
    addColumns(target, group);
}

void addColumns(ColumnTarget &target, const ColumnGroup &group)
{
    target.addColumns(QString::fromLatin1(group.table), group.definitions);
}

// The fills run on each call, not just when a column was added. Each one is limited to rows where
// its target is NULL, so values already set stay. They read the columns added just before.
void addCompanyBrandingColumns(SqlConnection &connection)
{
    addColumns(connection, kCompanyBrandingColumns);
    for (const QString &fill : kCompanyBrandingFills)
        connection.exec(fill);
}

void addEmployeeManagementColumns(SqlConnection &connection)
{
    FileColumns target(connection);
    addEmployeeManagementColumns(target);
}

// Does nothing when there is no employees table; in the verification pass that table is created
// one step earlier.
void addEmployeeManagementColumns(ColumnTarget &target)
{
    if (target.hasTable(QStringLiteral("employees")))
        addColumns(target, kEmployeeManagementColumns);
}

void createWorkOrderTables(SqlConnection &connection)
{
    for (const char *statement : kCreateWorkOrderTables)
        connection.exec(sql(statement));
}

void createClosedTestingTables(SqlConnection &connection)
{
    for (const char *statement : kCreateClosedTestingTables)
        connection.exec(sql(statement));
}

void createPhotoAnnotationsTable(SqlConnection &connection)
{
    connection.exec(sql(kCreatePhotoAnnotations));
}

void createEmployeesTable(SqlConnection &connection)
{
    connection.exec(sql(kCreateEmployees));
}

void createResponsiblesTable(SqlConnection &connection)
{
    connection.exec(sql(kCreateResponsibles));
}

void createRepairObjectTypesTable(SqlConnection &connection)
{
    connection.exec(sql(kCreateRepairObjectTypes));
}

void createPartsTable(SqlConnection &connection)
{
    connection.exec(sql(kCreateParts));
}

// The defect categories are seeded only when this step creates the table, so a user's
// deletions never come back.
void createDefectCategoriesTable(SqlConnection &connection)
{
    // Must be read before the CREATE below: with IF NOT EXISTS the table is there afterwards
    // either way, and a new table could not be told from an old one.
    const bool existed = tableExists(connection, QStringLiteral("defect_categories"));
    connection.exec(sql(kCreateDefectCategories));
    if (!existed)
        seedDefectCategories(connection);
}

// Inserts the twelve names under fixed ids, seed_defect_category_0 to seed_defect_category_11. The
// insert is a plain one, so a second run on a table that still holds one of these ids fails on the
// primary key; callers run it for a newly created table.
void seedDefectCategories(SqlConnection &connection)
{
    const QString now = localIsoNow();
    // With no transaction open, the rows get one of their own, so that either all are stored or
    // none. Inside the caller's transaction the rows simply join it, as SQLite does not nest
    // BEGIN.
    const bool ownTransaction = !connection.isInTransaction();
    auto insertAll = [&] {
        for (int i = 0; i < kSeedDefectCategoryNames.size(); ++i) {
            connection.execute(
                QStringLiteral("INSERT INTO defect_categories (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("seed_defect_category_%1").arg(i), kSeedDefectCategoryNames.at(i), now, now});
        }
    };
    if (ownTransaction)
        connection.transaction(insertAll);
    else
        insertAll();
}

// The columns must be in place first, since the fill's UPDATE statements name org_id and
// updated_at.
void addSyncColumns(SqlConnection &connection)
{
    FileColumns target(connection);
    addSyncColumns(target);
    fillSyncColumns(connection);
}

void addSyncColumns(ColumnTarget &target)
{
    // Existence is asked once for each synchronised table; the later groups test this set. A table
    // missing from syncedTables() would therefore be passed over by them too.
    QSet<QString> existing;
    for (const QString &table : syncedTables()) {
        if (target.hasTable(table))
            existing.insert(table);
    }
    for (const QString &table : syncedTables()) {
        if (existing.contains(table))
            target.addColumns(table, kSyncColumnDefinitions);
    }
    // The creation statement of generated_files has created_at but no updated_at. It is added
    // without NOT NULL, because existing rows have no value for it until fillSyncColumns runs.
    if (existing.contains(QStringLiteral("generated_files")))
        target.addColumns(QStringLiteral("generated_files"), {QStringLiteral("updated_at TEXT")});
    if (existing.contains(QStringLiteral("employees")))
        target.addColumns(QStringLiteral("employees"), {QStringLiteral("account_user_id TEXT")});
    for (const QString &table : documentOwnedTables()) {
        if (existing.contains(table))
            target.addColumns(table, {QStringLiteral("created_by_user_id TEXT")});
    }
    if (existing.contains(QStringLiteral("documents")))
        target.addColumns(QStringLiteral("documents"), {QStringLiteral("server_document_number TEXT")});
    for (const QString &table : fileTables()) {
        if (existing.contains(table))
            target.addColumns(table, kFileColumnDefinitions);
    }
}

// Rows written before the synchronisation columns existed get their defaults.
void fillSyncColumns(SqlConnection &connection)
{
    for (const QString &table : syncedTables()) {
        // The column has no default, so a row inserted without an org_id stays NULL until this
        // step next runs. Rows that have one are not touched.
        if (tableExists(connection, table))
            connection.exec(QStringLiteral("UPDATE %1 SET org_id = 'local-default' WHERE org_id IS NULL").arg(table));
    }
    if (tableExists(connection, QStringLiteral("generated_files"))) {
        // A table without created_at would make the copying UPDATE fail, so its rows get the
        // present time instead.
        if (columnNames(connection, QStringLiteral("generated_files")).contains(QStringLiteral("created_at"))) {
            connection.exec(
                QStringLiteral("UPDATE generated_files SET updated_at = created_at WHERE updated_at IS NULL"));
        } else {
            connection.execute(QStringLiteral("UPDATE generated_files SET updated_at = ? WHERE updated_at IS NULL"),
                               {localIsoNow()});
        }
    }
}

void createSyncTables(SqlConnection &connection)
{
    connection.exec(sql(kCreateSyncOutbox));
    // Does nothing on a table just created, whose statement already has the column; it serves an
    // outbox table that was there before.
    addColumns(connection, kSyncOutboxSentColumn);
    connection.exec(sql(kCreateSyncOutboxEntityIndex));
}

void addRepairObjectTypeKeyColumn(ColumnTarget &target)
{
    target.addColumns(QStringLiteral("repair_object_types"), {QStringLiteral("builtin_key TEXT")});
}

// A present row wins: a built-in type that the user changed or soft-deleted stays as
// it is; one removed outright comes back.
void seedBuiltinRepairObjectTypes(SqlConnection &connection)
{
    FileColumns target(connection);
    if (!target.hasTable(QStringLiteral("repair_object_types")))
        return;
    // The insert below names builtin_key, so the column is ensured here. The rev, dirty and
    // deleted_at columns it also names come from addSyncColumns, which must have run.
    addRepairObjectTypeKeyColumn(target);
    const QString seedTime = QString::fromLatin1(kBuiltinSeedTime);
    for (const BuiltinRepairObjectType &type : kBuiltinRepairObjectTypes) {
        const QString key = QString::fromLatin1(type.key);
        // The id is made from the key, so gearbox always becomes builtin_repair_object_gearbox and
        // a second run meets its own row and skips it. dirty is given as 0 because the column's
        // default is 1, and the time is a constant, so the row does not depend on when the file
        // was opened.
        connection.execute(QStringLiteral("INSERT OR IGNORE INTO repair_object_types "
                                          "(id, name, builtin_key, created_at, updated_at, rev, dirty, deleted_at) "
                                          "VALUES (?, ?, ?, ?, ?, 0, 0, NULL)"),
                           {QStringLiteral("builtin_repair_object_") + key, type.name, key, seedTime, seedTime});
    }
}

// Creates each index whose table and columns exist; the table list is read once and
// each table's columns at most once.
void createIndexes(SqlConnection &connection)
{
    QSet<QString> tables;
    for (const SqlRow &row : connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.insert(row.text(QStringLiteral("name")));
    QHash<QString, QStringList> columnsByTable;
    for (const IndexDefinition &index : kIndexes) {
        const QString table = QString::fromLatin1(index.table);
        if (!tables.contains(table))
            continue;
        if (!columnsByTable.contains(table))
            columnsByTable.insert(table, columnNames(connection, table));
        // The reference stays valid for this pass of the loop, since nothing is inserted into the
        // hash while it is used.
        const QStringList &columns = columnsByTable[table];
        const QString columnText = QString::fromLatin1(index.columns);
        bool allPresent = true;
        // Splitting at commas means an index term may be a column or a function of one column; a
        // function with two arguments would be cut in half.
        for (const QString &term : columnText.split(QLatin1Char(','))) {
            // A function of a column names it between its parentheses.
            const qsizetype open = term.indexOf(QLatin1Char('('));
            // For "length(document_number)" the parentheses are at 6 and 22, so 22 - 6 - 1 = 15
            // characters from position 7 give document_number.
            const QString name =
                open < 0 ? term.trimmed() : term.sliced(open + 1, term.indexOf(QLatin1Char(')')) - open - 1).trimmed();
            // One missing column drops the whole index for now, as CREATE INDEX would fail on it
            // and stop the open. A later pass creates it once the column is there.
            if (!columns.contains(name)) {
                allPresent = false;
                break;
            }
        }
        if (allPresent) {
            // IF NOT EXISTS looks at the name alone: changing an index's columns under the same
            // name leaves existing files with the old index.
            connection.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                                .arg(QString::fromLatin1(index.name), table, columnText));
        }
    }
}

} // namespace kelmor::schema_steps
