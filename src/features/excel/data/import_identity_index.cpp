#include "features/excel/data/import_identity_index.h"

#include "core/database/sql_connection.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QStringList>

#include <limits>

namespace kelmor {
namespace {

const QString kId = QStringLiteral("id");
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
void remember(QHash<QString, QString> &index, const QString &key, const QString &id)
{
    if (!index.contains(key))
        index.insert(key, id);
}

std::optional<QString> lookup(const QHash<QString, QString> &index, const QString &key)
{
    const auto it = index.constFind(key);
    if (it == index.cend())
        return std::nullopt;
    return it.value();
}

// Calls `visit(row)` for every row of `table` that `filter` keeps, with its `columns`,
// in storage order. The rows are read a page at a time, so that a table of a hundred
// thousand rows is never held whole beside the index built from it.
template <typename Fn>
void forEachIdentityRow(SqlConnection &connection, QStringView table, QStringView columns, QStringView filter, Fn visit)
{
    constexpr qsizetype kPageRows = 4096;
    const QString sql = QStringLiteral("SELECT rowid AS identity_rowid, %1 FROM %2 WHERE %3 AND rowid > ? "
                                       "ORDER BY rowid LIMIT %4")
                            .arg(columns, table, filter)
                            .arg(kPageRows);
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        const std::vector<SqlRow> rows = connection.query(sql, {after});
        for (const SqlRow &row : rows)
            visit(row);
        if (qsizetype(rows.size()) < kPageRows)
            return;
        after = rows.back().at(0).toLongLong();
    }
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

ClientIdentityIndex ClientIdentityIndex::read(SqlConnection &connection)
{
    ClientIdentityIndex index;
    // Sized once: growing a table of a hundred thousand keys holds the old and the new
    // one at the same time.
    const qsizetype live = qsizetype(
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE deleted_at IS NULL")).toLongLong());
    index.m_byInn.reserve(live);
    index.m_byName.reserve(live);
    index.m_byNameAndPhone.reserve(live);
    const auto rememberClient = [&index](const SqlRow &row) {
        const QString id = row.text(kId);
        // A NULL column matches nothing, as it would in a SQL comparison.
        if (!row.isNull(QStringLiteral("inn")))
            remember(index.m_byInn, identityFold(row.text(QStringLiteral("inn"))), id);
        if (row.isNull(QStringLiteral("name")))
            return;
        const QString name = identityFold(row.text(QStringLiteral("name")));
        remember(index.m_byName, name, id);
        if (!row.isNull(QStringLiteral("phone")))
            remember(index.m_byNameAndPhone, compositeKey({name, row.text(QStringLiteral("phone")).trimmed()}), id);
    };
    forEachIdentityRow(connection, u"clients", u"id, inn, name, phone", u"deleted_at IS NULL", rememberClient);
    return index;
}

std::optional<QString> ClientIdentityIndex::clientFor(const QString &inn, const QString &name) const
{
    if (!inn.trimmed().isEmpty()) {
        if (auto id = lookup(m_byInn, identityFold(inn)))
            return id;
    }
    if (!name.trimmed().isEmpty())
        return lookup(m_byName, identityFold(name));
    return std::nullopt;
}

std::optional<QString> ClientIdentityIndex::duplicateOf(const ImportValues &values) const
{
    const QString inn = filled(values, QStringLiteral("inn"));
    if (!inn.isEmpty())
        return lookup(m_byInn, identityFold(inn));
    const QString name = filled(values, QStringLiteral("name"));
    if (name.isEmpty())
        return std::nullopt;
    const QString phone = filled(values, QStringLiteral("phone"));
    if (!phone.isEmpty())
        return lookup(m_byNameAndPhone, compositeKey({identityFold(name), phone}));
    return lookup(m_byName, identityFold(name));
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
        const auto rememberEquipment = [&index](const SqlRow &row) {
            const QString id = row.text(kId);
            for (const QString &column : kSerialColumns) {
                if (!row.isNull(column))
                    remember(index.m_keys[column], identityFold(row.text(column)), id);
            }
            if (!row.isNull(QStringLiteral("brand")) && !row.isNull(QStringLiteral("model")) &&
                !row.isNull(QStringLiteral("state_number")))
                remember(index.m_keys[kVehicleKey],
                         compositeKey({identityFold(row.text(QStringLiteral("brand"))),
                                       identityFold(row.text(QStringLiteral("model"))),
                                       identityFold(row.text(QStringLiteral("state_number")))}),
                         id);
        };
        forEachIdentityRow(connection, u"equipment",
                           u"id, vin, chassis_number, serial_number, brand, model, state_number", u"deleted_at IS NULL",
                           rememberEquipment);
        return index;
    }
    case ExcelDataType::DefectTemplates: {
        const auto rememberTemplate = [&index](const SqlRow &row) {
            // A template whose category or object group is NULL is never matched.
            if (row.isNull(QStringLiteral("category")) || row.isNull(QStringLiteral("defect_name")) ||
                row.isNull(QStringLiteral("object_group")))
                return;
            remember(index.m_keys[kTemplateKey],
                     compositeKey({identityFold(row.text(QStringLiteral("category"))),
                                   identityFold(row.text(QStringLiteral("defect_name"))),
                                   identityFold(row.text(QStringLiteral("object_group")))}),
                     row.text(kId));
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
                return lookup(m_keys.value(column), identityFold(value));
        }
        const QString brand = filled(values, QStringLiteral("brand"));
        const QString model = filled(values, QStringLiteral("model"));
        const QString state = filled(values, QStringLiteral("state_number"));
        if (brand.isEmpty() || model.isEmpty() || state.isEmpty())
            return std::nullopt;
        return lookup(m_keys.value(kVehicleKey),
                      compositeKey({identityFold(brand), identityFold(model), identityFold(state)}));
    }
    case ExcelDataType::DefectTemplates: {
        const QString name = filled(values, QStringLiteral("defect_name"));
        if (name.isEmpty())
            return std::nullopt;
        const QString category = filled(values, QStringLiteral("category"));
        return lookup(m_keys.value(kTemplateKey),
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
