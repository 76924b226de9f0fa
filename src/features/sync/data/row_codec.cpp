/*
 * Translates rows between SQLite values and the JSON exchanged with the sync server, and writes
 * received rows into the local tables. An incoming object is reduced to a LocalRow by
 * serverRowToLocal or ServerRowReader::toLocal, and updateRowById or insertRow then binds that
 * list by position; runUnderSavepoint lets a caller undo one refused row and go on. In the other
 * direction a read row becomes JSON value by value, with or without its device columns. Table
 * names end up as SQL text, so the functions that build a statement here test the name against the
 * synchronised tables first.
 */
#include "features/sync/data/row_codec.h"

#include "core/database/sql_connection.h"
#include "core/diagnostics/error_text.h"
#include "core/sync/change_recorder.h"
#include "core/sync/content_hash.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <sqlite3.h>

#include <limits>
#include <map>

namespace kelmor {

UnsupportedSyncValue::UnsupportedSyncValue(const QString &column)
    : std::invalid_argument(QStringLiteral("Column \"%1\" cannot hold an object or a list").arg(column).toStdString())
{
}

SyncJson valuesLosing(SqlConnection &connection, const QString &table, const QString &id, const LocalRow &replacement)
{
    static const QStringList bookkeeping{QStringLiteral("org_id"),     QStringLiteral("rev"),
                                         QStringLiteral("server_rev"), QStringLiteral("dirty"),
                                         QStringLiteral("updated_at"), QStringLiteral("created_at"),
                                         QStringLiteral("created_by_user_id"), QStringLiteral("last_synced_at")};
    SyncJson lost = SyncJson::object();
    // The table name is put into the SELECT as text, so this test has to stay ahead of the query.
    // An unknown table and a row that is not here both give an empty object: nothing is lost.
    if (!isSyncedTable(table))
        return lost;
    const std::optional<SqlRow> local =
        connection.queryOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
    if (!local)
        return lost;
    for (const auto &[column, value] : replacement) {
        // Both sides pass through the same conversion, so an Int 5 and a LongLong 5 compare equal
        // and are not reported. A local NULL about to be replaced by text is reported as null.
        const SyncJson mine = jsonFromSqlValue(local->value(column));
        if (!bookkeeping.contains(column) && mine != jsonFromSqlValue(value))
            lost[column.toStdString()] = mine;
    }
    return lost;
}

QString filePathColumnOf(const QString &table)
{
    if (table == QLatin1String("document_photos"))
        return QStringLiteral("original_path");
    if (table == QLatin1String("signatures"))
        return QStringLiteral("signature_image_path");
    if (table == QLatin1String("generated_files"))
        return QStringLiteral("file_path");
    return QString();
}

bool isSetFlag(const SyncJson &value)
{
    // The type tests guard the get calls, which throw on another type. 1 and 1.0 count as set; 2,
    // null and the text "1" do not.
    return (value.is_boolean() && value.get<bool>()) || (value.is_number() && value.get<double>() == 1.0);
}

QVariant sqlValueFromJson(const SyncJson &value, const QString &column)
{
    switch (value.type()) {
    case SyncJson::value_t::null:
        return QVariant();
    case SyncJson::value_t::boolean:
        return QVariant(qint64(value.get<bool>() ? 1 : 0));
    case SyncJson::value_t::number_integer:
        return QVariant(qint64(value.get<std::int64_t>()));
    // The JSON parser gives non-negative integers this type, so an ordinary 5 comes through here
    // and not through number_integer.
    case SyncJson::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // SQLite integers are signed 64-bit. 9223372036854775807 still binds as an integer, while
        // 9223372036854775808 would turn negative in the cast and is bound as a double instead.
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(number));
        return QVariant(double(number));
    }
    case SyncJson::value_t::number_float:
        return QVariant(value.get<double>());
    case SyncJson::value_t::string:
        return QVariant(QString::fromStdString(value.get<std::string>()));
    default:
        // Objects and lists end here; the column name goes into the error's text so that the
        // refused member can be found.
        throw UnsupportedSyncValue(column);
    }
}

SyncJson jsonFromSqlValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return nullptr;
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    // JSON has no type for bytes, so they travel as Base64 text: the bytes 01 02 become "AQI=".
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64()).toStdString();
    default:
        return value.toString().toStdString();
    }
}

SyncJson jsonFromSqlRow(const SqlRow &row)
{
    SyncJson json = SyncJson::object();
    for (int i = 0; i < row.size(); ++i)
        json[row.columns().at(i).toStdString()] = jsonFromSqlValue(row.at(i));
    return json;
}

SyncJson sharedJsonOfRow(const QString &table, const SqlRow &row)
{
    SyncJson json = SyncJson::object();
    for (int i = 0; i < row.size(); ++i) {
        const QString &column = row.columns().at(i);
        if (!isDeviceColumn(table, column))
            json[column.toStdString()] = jsonFromSqlValue(row.at(i));
    }
    return json;
}

QString syncRowFingerprint(const SyncJson &row)
{
    if (!row.is_object())
        return QString();
    // The map sorts by name, so the order in which the members arrive does not change the
    // fingerprint.
    std::map<std::string, std::string> ordered;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.key() == "server_rev" || it.key() == "org_id")
            continue;
        // dump keeps the JSON form, so the number 1 and the text "1", which keeps its quotes, give
        // different fingerprints.
        ordered.emplace(it.key(), it.value().dump());
    }
    QByteArray text;
    for (const auto &[name, value] : ordered) {
        text.append(name.data(), qsizetype(name.size()));
        // The zero bytes mark where a name and a value end. Without them {"a": 11} and {"a1": 1}
        // would both be hashed as a11. A dumped value cannot contain a zero byte, because dump
        // escapes control characters.
        text.append('\0');
        text.append(value.data(), qsizetype(value.size()));
        text.append('\0');
    }
    return sha256OfBytes(text);
}

LocalRow serverRowToLocal(const QString &table, const SyncJson &serverRow, const QSet<QString> &columns)
{
    LocalRow row;
    if (!serverRow.is_object())
        return row;
    for (auto it = serverRow.begin(); it != serverRow.end(); ++it) {
        const QString column = QString::fromStdString(it.key());
        // Members without a local column are dropped silently, so a server that sends more columns
        // than this table has does not make the row fail.
        if (!columns.contains(column) || isDeviceColumn(table, column))
            continue;
        row.append({column, sqlValueFromJson(it.value(), column)});
    }
    return row;
}

// Gives the same result as serverRowToLocal. The remembered lookup is compared by member names
// alone, not by table or `columns`, so one reader must keep to one table and one set of columns.
LocalRow ServerRowReader::toLocal(const QString &table, const SyncJson &serverRow, const QSet<QString> &columns)
{
    LocalRow row;
    if (!serverRow.is_object())
        return row;
    bool same = m_names.size() == serverRow.size();
    auto member = serverRow.begin();
    for (std::size_t i = 0; same && i < m_names.size(); ++i, ++member)
        same = m_names[i] == member.key();
    // Both lists are rebuilt together with one entry per member, written or not, so that a
    // position in m_columns is also the member's position in the row.
    if (!same) {
        m_names.clear();
        m_columns.clear();
        for (member = serverRow.begin(); member != serverRow.end(); ++member) {
            m_names.push_back(member.key());
            const QString column = QString::fromStdString(member.key());
            const bool written = columns.contains(column) && !isDeviceColumn(table, column);
            m_columns.append(written ? column : QString());
        }
    }
    row.reserve(m_columns.size() + 4);
    member = serverRow.begin();
    // `member` moves on for skipped columns too; otherwise later values would land in the wrong
    // columns. If a value is refused here, the two lists are already complete and still serve the
    // next row.
    for (const QString &column : std::as_const(m_columns)) {
        if (!column.isNull())
            row.append({column, sqlValueFromJson(member.value(), column)});
        ++member;
    }
    return row;
}

TableColumns readTableColumns(SqlConnection &connection, const QString &table)
{
    TableColumns columns;
    if (!isSyncedTable(table))
        return columns;
    for (const SqlRow &info : connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        const QString name = info.text(QStringLiteral("name"));
        columns.names.append(name);
        columns.nameSet.insert(name);
        // These are the columns an INSERT has to name with a value: NOT NULL, no declared default,
        // and not part of the primary key.
        if (info.flag(QStringLiteral("notnull")) && info.isNull(QStringLiteral("dflt_value")) &&
            !info.flag(QStringLiteral("pk")))
            columns.notNullWithoutDefault.insert(name);
    }
    return columns;
}

namespace {

// Only the synchronised tables are written from rows of another device.
void checkSyncedTable(const QString &table)
{
    // The writing functions call this before they build a statement, since the name becomes part
    // of the SQL text.
    if (!isSyncedTable(table))
        throw UnknownSyncTableError(table);
}

QStringList namesOfRow(const LocalRow &row)
{
    QStringList names;
    names.reserve(row.size());
    for (const auto &entry : row)
        names.append(entry.first);
    return names;
}

SqlParams valuesOfRow(const LocalRow &row, qsizetype extra = 0)
{
    SqlParams params;
    params.reserve(row.size() + extra);
    for (const auto &entry : row)
        params.append(entry.second);
    return params;
}

} // namespace

bool isSyncRowFault(const std::exception &error)
{
    if (dynamic_cast<const UnsupportedSyncValue *>(&error))
        return true;
    const auto *database = dynamic_cast<const DatabaseException *>(&error);
    if (!database)
        return false;
    // Extended result codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    switch (database->code() & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
        return true;
    default:
        return false;
    }
}

int updateRowById(SqlConnection &connection, const QString &table, const QString &id, const LocalRow &row)
{
    checkSyncedTable(table);
    // An UPDATE without a column to set is not valid SQL. The table is checked before this, so a
    // wrong name throws even for an empty row.
    if (row.isEmpty())
        return 0;
    // One extra place is reserved for the id, which is bound last, after the column values.
    SqlParams params = valuesOfRow(row, 1);
    params.append(id);
    return RowStatement::update(connection, table, namesOfRow(row)).run(connection, params);
}

void insertRow(SqlConnection &connection, const QString &table, const LocalRow &row)
{
    checkSyncedTable(table);
    RowStatement::insert(connection, table, namesOfRow(row)).run(connection, valuesOfRow(row));
}

const RowStatement &InsertStatements::made(SqlConnection &connection, const QString &table, Entry &entry)
{
    entry.statement = m_takenId == TakenId::LeftBe
                          ? RowStatement::insertUnlessTaken(connection, table, entry.columns)
                          : RowStatement::insert(connection, table, entry.columns);
    return *entry.statement;
}

// The reference points into m_byTable. A later call may replace the statement or move the entry,
// so use it before asking for another.
const RowStatement &InsertStatements::statementFor(SqlConnection &connection, const QString &table,
                                                   const LocalRow &row)
{
    Entry &entry = m_byTable[table];
    // The order counts as well as the names: (id, name) and (name, id) need different statements,
    // because values are bound by position.
    bool same = entry.statement && entry.columns.size() == row.size();
    for (qsizetype i = 0; same && i < row.size(); ++i)
        same = entry.columns.at(i) == row.at(i).first;
    if (same)
        return *entry.statement;
    // The old statement goes before the new names are stored. If `made` throws, the entry is left
    // without a statement and the next call builds one, instead of pairing the old SQL with the
    // new columns.
    entry.statement.reset();
    entry.columns = namesOfRow(row);
    return made(connection, table, entry);
}

const RowStatement &InsertStatements::statementFor(SqlConnection &connection, const QString &table,
                                                   const std::vector<QString> &names)
{
    Entry &entry = m_byTable[table];
    bool same = entry.statement && entry.columns.size() == qsizetype(names.size());
    for (qsizetype i = 0; same && i < entry.columns.size(); ++i)
        same = entry.columns.at(i) == names[std::size_t(i)];
    if (same)
        return *entry.statement;
    entry.statement.reset();
    entry.columns = QStringList(names.cbegin(), names.cend());
    return made(connection, table, entry);
}

void insertRow(SqlConnection &connection, const QString &table, const LocalRow &row, InsertStatements &statements)
{
    checkSyncedTable(table);
    statements.statementFor(connection, table, row).run(connection, valuesOfRow(row));
}

std::optional<QString> runUnderSavepoint(SqlConnection &connection, const std::function<void()> &work)
{
    // A savepoint can be opened inside a running transaction, so undoing one row leaves the writes
    // made before it in place.
    connection.exec(QStringLiteral("SAVEPOINT sync_row"));
    try {
        work();
    } catch (const std::exception &error) {
        // ROLLBACK TO undoes the writes but keeps the savepoint open; RELEASE then removes it.
        // Both run before the error is judged, so the work is undone even when the error is passed
        // on.
        connection.exec(QStringLiteral("ROLLBACK TO sync_row"));
        connection.exec(QStringLiteral("RELEASE sync_row"));
        if (!isSyncRowFault(error))
            throw;
        return errorText(error);
    }
    connection.exec(QStringLiteral("RELEASE sync_row"));
    return std::nullopt;
}

} // namespace kelmor
