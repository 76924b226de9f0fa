#include "features/excel/data/import_identity_index.h"

#include "core/database/sql_connection.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QStringList>

#include <algorithm>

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

bool isNullColumn(const SqlRowView &row, int column)
{
    return row.type(column) == SqlRowView::Type::Null;
}

// As SqlRowView::text, without a variant between for the usual TEXT value.
QString identityText(const SqlRowView &row, int column)
{
    if (row.type(column) == SqlRowView::Type::Text)
        return QString::fromUtf8(row.utf8(column));
    return row.text(column);
}

// Calls `visit(row)` for every row of `table` that `filter` keeps, with its `columns`
// (numbered from 0 in `row`), in storage order. The rows are read in place as the
// statement steps: a table of a hundred thousand rows is neither held whole beside the
// index built from it nor copied into rows of variants first.
template <typename Fn>
void forEachIdentityRow(SqlConnection &connection, QStringView table, QStringView columns, QStringView filter, Fn visit)
{
    connection.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid").arg(columns, table, filter), {},
                          visit);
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
    const auto rememberClient = [&index](const SqlRowView &row) {
        const qsizetype id = index.m_ids.add(identityText(row, 0));
        // A NULL column matches nothing, as it would in a SQL comparison.
        if (!isNullColumn(row, 1))
            remember(index.m_byInn, identityFold(identityText(row, 1)), id);
        if (isNullColumn(row, 2))
            return;
        const QString name = identityFold(identityText(row, 2));
        remember(index.m_byName, name, id);
        if (!isNullColumn(row, 3))
            remember(index.m_byNameAndPhone, compositeKey({name, identityText(row, 3).trimmed()}), id);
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
        const auto rememberEquipment = [&index](const SqlRowView &row) {
            const qsizetype id = index.m_ids.add(identityText(row, 0));
            for (int serial = 0; serial < int(kSerialColumns.size()); ++serial) {
                if (!isNullColumn(row, 1 + serial))
                    remember(index.m_keys[kSerialColumns.at(serial)], identityFold(identityText(row, 1 + serial)),
                             id);
            }
            if (!isNullColumn(row, 4) && !isNullColumn(row, 5) && !isNullColumn(row, 6))
                remember(index.m_keys[kVehicleKey],
                         compositeKey({identityFold(identityText(row, 4)), identityFold(identityText(row, 5)),
                                       identityFold(identityText(row, 6))}),
                         id);
        };
        forEachIdentityRow(connection, u"equipment",
                           u"id, vin, chassis_number, serial_number, brand, model, state_number", u"deleted_at IS NULL",
                           rememberEquipment);
        return index;
    }
    case ExcelDataType::DefectTemplates: {
        // Columns: id, category, defect_name, object_group.
        const auto rememberTemplate = [&index](const SqlRowView &row) {
            // A template whose category or object group is NULL is never matched.
            if (isNullColumn(row, 1) || isNullColumn(row, 2) || isNullColumn(row, 3))
                return;
            remember(index.m_keys[kTemplateKey],
                     compositeKey({identityFold(identityText(row, 1)), identityFold(identityText(row, 2)),
                                   identityFold(identityText(row, 3))}),
                     index.m_ids.add(identityText(row, 0)));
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

bool ImportIdentityIndex::matchesNothing() const
{
    if (m_type == ExcelDataType::Clients)
        return m_clients.isEmpty();
    return std::all_of(m_keys.cbegin(), m_keys.cend(), [](const QHash<QString, qsizetype> &keys) { return keys.isEmpty(); });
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
