#include "features/excel/data/import_identity_index.h"

#include "core/database/database_exception.h"
#include "core/database/sql_connection.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <utility>

namespace kelmor {
namespace {

const QString kVehicleKey = QStringLiteral("brand+model+state");
const QString kTemplateKey = QStringLiteral("template");
const QStringList kSerialColumns{QStringLiteral("vin"), QStringLiteral("chassis_number"),
                                 QStringLiteral("serial_number")};

// Joins the parts of a composite key; NUL never occurs in a workbook cell.
QString compositeKey(std::initializer_list<QString> parts)
{
    // Sized once: the keys of a whole table are held, so no slack is left in them.
    qsizetype size = qsizetype(parts.size()) - 1;
    for (const QString &part : parts)
        size += part.size();
    QString key;
    key.reserve(size);
    bool first = true;
    for (const QString &part : parts) {
        if (!first)
            key += QChar(0);
        key += part;
        first = false;
    }
    return key;
}

// Keeps the first row seen for a key, like a lookup limited to one row in storage order.
void remember(QHash<QString, qsizetype> &index, const QString &key, qsizetype id)
{
    const qsizetype before = index.size();
    qsizetype &slot = index[key];
    if (index.size() != before)
        slot = id;
}

std::optional<QString> lookup(const QHash<QString, qsizetype> &index, const ImportIdentityIds &ids,
                              const QString &key)
{
    const auto it = index.constFind(key);
    if (it == index.cend())
        return std::nullopt;
    return ids.at(it.value());
}

// The rows of one identity query, stepped through as the engine gives them: a table of
// a hundred thousand rows is neither held whole beside the index built from it nor
// copied into rows of variants first. Columns read as SqlRow::text reads them.
class IdentityRowCursor {
public:
    IdentityRowCursor(SqlConnection &connection, const QString &sql) : m_db(connection.handle()), m_sql(sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            fail(rc);
        }
    }
    IdentityRowCursor(const IdentityRowCursor &) = delete;
    IdentityRowCursor &operator=(const IdentityRowCursor &) = delete;
    ~IdentityRowCursor() { sqlite3_finalize(m_statement); }

    // Steps to the next row; false after the last.
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // The column's text; a null text for SQL NULL.
    QString text(int column) const
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QString::number(sqlite3_column_int64(m_statement, column));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column)).toString();
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                     sqlite3_column_bytes(m_statement, column));
        case SQLITE_BLOB:
            return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                                     sqlite3_column_bytes(m_statement, column));
        default:
            return QString();
        }
    }

private:
    [[noreturn]] void fail(int rc) const
    {
        throw DatabaseException(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql.left(200)),
                                rc);
    }

    sqlite3 *m_db = nullptr;
    QString m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// Calls `visit(row)` for every row of `table` that `filter` keeps, with its `columns`
// (numbered from 0 in `row`), in storage order.
template <typename Fn>
void forEachIdentityRow(SqlConnection &connection, QStringView table, QStringView columns, QStringView filter, Fn visit)
{
    IdentityRowCursor row(connection,
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(columns, table, filter));
    while (row.next())
        visit(std::as_const(row));
}

QString filled(const ImportValues &values, const QString &key)
{
    return values.value(key).trimmed();
}

} // namespace

QString identityFold(const QString &text)
{
    return text.trimmed().toCaseFolded();
}

void ImportIdentityIds::reserve(qsizetype count, qsizetype textSize)
{
    m_spans.reserve(count);
    m_text.reserve(textSize);
}

qsizetype ImportIdentityIds::add(const QString &id)
{
    m_spans.append({m_text.size(), id.isNull() ? -1 : id.size()});
    m_text += id;
    return m_spans.size() - 1;
}

QString ImportIdentityIds::at(qsizetype number) const
{
    const auto [begin, length] = m_spans.at(number);
    if (length < 0)
        return QString();
    return QString(m_text.constData() + begin, length);
}

ClientIdentityIndex ClientIdentityIndex::read(SqlConnection &connection)
{
    ClientIdentityIndex index;
    // Sized once: growing a table of a hundred thousand keys holds the old and the new
    // one at the same time.
    const qsizetype live = qsizetype(
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE deleted_at IS NULL")).toLongLong());
    index.m_ids.reserve(live, 36 * live);
    index.m_byInn.reserve(live);
    index.m_byName.reserve(live);
    index.m_byNameAndPhone.reserve(live);
    // Columns: id, inn, name, phone.
    const auto rememberClient = [&index](const IdentityRowCursor &row) {
        const qsizetype id = index.m_ids.add(row.text(0));
        // A NULL column matches nothing, as it would in a SQL comparison.
        if (!row.isNull(1))
            remember(index.m_byInn, identityFold(row.text(1)), id);
        if (row.isNull(2))
            return;
        const QString name = identityFold(row.text(2));
        remember(index.m_byName, name, id);
        if (!row.isNull(3))
            remember(index.m_byNameAndPhone, compositeKey({name, row.text(3).trimmed()}), id);
    };
    forEachIdentityRow(connection, u"clients", u"id, inn, name, phone", u"deleted_at IS NULL", rememberClient);
    return index;
}

std::optional<QString> ClientIdentityIndex::clientFor(const QString &inn, const QString &name) const
{
    if (!inn.trimmed().isEmpty()) {
        if (auto id = lookup(m_byInn, m_ids, identityFold(inn)))
            return id;
    }
    if (!name.trimmed().isEmpty())
        return lookup(m_byName, m_ids, identityFold(name));
    return std::nullopt;
}

std::optional<QString> ClientIdentityIndex::duplicateOf(const ImportValues &values) const
{
    const QString inn = filled(values, QStringLiteral("inn"));
    if (!inn.isEmpty())
        return lookup(m_byInn, m_ids, identityFold(inn));
    const QString name = filled(values, QStringLiteral("name"));
    if (name.isEmpty())
        return std::nullopt;
    const QString phone = filled(values, QStringLiteral("phone"));
    if (!phone.isEmpty())
        return lookup(m_byNameAndPhone, m_ids, compositeKey({identityFold(name), phone}));
    return lookup(m_byName, m_ids, identityFold(name));
}

ImportIdentityIndex ImportIdentityIndex::read(SqlConnection &connection, ExcelDataType type)
{
    ImportIdentityIndex index;
    index.m_type = type;
    switch (type) {
    case ExcelDataType::Clients:
        index.m_clients = ClientIdentityIndex::read(connection);
        return index;
    case ExcelDataType::Equipment: {
        // Equipment rows name their client, so the clients come along.
        index.m_clients = ClientIdentityIndex::read(connection);
        // Columns: id, vin, chassis_number, serial_number (kSerialColumns), brand, model, state_number.
        const auto rememberEquipment = [&index](const IdentityRowCursor &row) {
            const qsizetype id = index.m_ids.add(row.text(0));
            for (int serial = 0; serial < int(kSerialColumns.size()); ++serial) {
                if (!row.isNull(1 + serial))
                    remember(index.m_keys[kSerialColumns.at(serial)], identityFold(row.text(1 + serial)), id);
            }
            if (!row.isNull(4) && !row.isNull(5) && !row.isNull(6))
                remember(index.m_keys[kVehicleKey],
                         compositeKey({identityFold(row.text(4)), identityFold(row.text(5)), identityFold(row.text(6))}),
                         id);
        };
        forEachIdentityRow(connection, u"equipment",
                           u"id, vin, chassis_number, serial_number, brand, model, state_number", u"deleted_at IS NULL",
                           rememberEquipment);
        return index;
    }
    case ExcelDataType::DefectTemplates: {
        // Columns: id, category, defect_name, object_group.
        const auto rememberTemplate = [&index](const IdentityRowCursor &row) {
            // A template whose category or object group is NULL is never matched.
            if (row.isNull(1) || row.isNull(2) || row.isNull(3))
                return;
            remember(index.m_keys[kTemplateKey],
                     compositeKey({identityFold(row.text(1)), identityFold(row.text(2)), identityFold(row.text(3))}),
                     index.m_ids.add(row.text(0)));
        };
        forEachIdentityRow(connection, u"defect_templates", u"id, category, defect_name, object_group",
                           u"deleted_at IS NULL", rememberTemplate);
        return index;
    }
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    throw InvalidArgumentError(QStringLiteral("type"), QStringLiteral("Unsupported import type"));
}

std::optional<QString> ImportIdentityIndex::findExisting(const ImportValues &values) const
{
    switch (m_type) {
    case ExcelDataType::Clients:
        return m_clients.duplicateOf(values);
    case ExcelDataType::Equipment: {
        for (const QString &column : kSerialColumns) {
            const QString value = filled(values, column);
            if (!value.isEmpty())
                return lookup(m_keys.value(column), m_ids, identityFold(value));
        }
        const QString brand = filled(values, QStringLiteral("brand"));
        const QString model = filled(values, QStringLiteral("model"));
        const QString state = filled(values, QStringLiteral("state_number"));
        if (brand.isEmpty() || model.isEmpty() || state.isEmpty())
            return std::nullopt;
        return lookup(m_keys.value(kVehicleKey), m_ids,
                      compositeKey({identityFold(brand), identityFold(model), identityFold(state)}));
    }
    case ExcelDataType::DefectTemplates: {
        const QString name = filled(values, QStringLiteral("defect_name"));
        if (name.isEmpty())
            return std::nullopt;
        const QString category = filled(values, QStringLiteral("category"));
        return lookup(m_keys.value(kTemplateKey), m_ids,
                      compositeKey({identityFold(category.isEmpty() ? QStringLiteral("other") : category),
                                    identityFold(name), identityFold(filled(values, QStringLiteral("object_group")))}));
    }
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    return std::nullopt;
}

} // namespace kelmor
