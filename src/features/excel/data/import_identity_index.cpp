/*
 * Builds in-memory hash tables from the identity texts of stored live rows, then answers which
 * stored row an imported row duplicates or names. While the tables are built, the SELECT streams
 * rows in storage order, each row's id gets a number in an ImportIdentityIds, and
 * forEachStoredIdentityKey turns the row's columns into keys that point at that number. A lookup
 * picks one kind of key for the imported values, builds its text and turns the number found back
 * into an id. Matching is plain text equality, so the stored side and the lookup side must fold,
 * trim and join their values in the same way; a change to one needs the same change to the other.
 */
#include "features/excel/data/import_identity_index.h"

#include "core/database/sql_connection.h"
#include "core/database/tax_numbers.h"
#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_argument_error.h"

#include <QStringList>

#include <algorithm>

namespace kelmor {
namespace {

// Keeps the first row seen for a key, like a lookup limited to one row in storage order.
void remember(QHash<QString, qsizetype> &index, const QString &key, qsizetype id)
{
    // Index growth, not the slot's value, shows that the key is new: operator[] inserts a missing
    // key with 0, and 0 is also the number of the first row. If rows 0 and 3 share a name, the
    // first call grows the table and stores 0, the second leaves the size alone and row 0 stays.
    const qsizetype before = index.size();
    qsizetype &slot = index[key];
    if (index.size() != before)
        slot = id;
}

// `index` must hold numbers handed out by this same `ids`. No value means that the key is absent;
// a key whose row has a null id still gives a value, holding a null text.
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

// The column's text, a null text for NULL.
QString identityColumnText(const SqlRowView &row, int column)
{
    return isNullColumn(row, column) ? QString() : identityText(row, column);
}

// Calls `visit(row)` for every live row of `table` in `scope`, with its `columns`
// (numbered from 0 in `row`), in storage order. The rows are read in place as the
// statement steps: a table of a hundred thousand rows is neither held whole beside the
// index built from it nor copied into rows of variants first.
template <typename Fn>
void forEachIdentityRow(SqlConnection &connection, const QString &table, QStringView columns,
                        const DirectoryScope &scope, Fn visit)
{
    // The condition is built for the alias "r", which the FROM clause below must keep, and its
    // parameters go into `params`, so this call comes before the query runs.
    SqlParams params;
    const QString shown = scope.conditionIn(connection, table, QStringLiteral("r"), params);
    // The three-argument arg() fills all the places in one pass, so a percent sign inside the
    // scope's condition is not taken for a placeholder. Ordering by rowid is what makes `remember`
    // keep the earliest stored row.
    connection.forEachRow(QStringLiteral("SELECT %1 FROM %2 r WHERE r.deleted_at IS NULL AND %3 ORDER BY r.rowid")
                              .arg(columns, table, shown),
                          params, visit);
}

QString filled(const ImportValues &values, const QString &key)
{
    return values.value(key).trimmed();
}

// A value of nothing but spaces counts as not filled, so the choice of key moves on to the next
// kind.
bool isFilled(const ImportValues &values, const QString &key)
{
    return !values.view(key).trimmed().isEmpty();
}

} // namespace

QString identityFold(const QString &text)
{
    return text.trimmed().toCaseFolded();
}

QString innIdentityFold(const QString &inn)
{
    return storedInn(inn).toCaseFolded();
}

// The order matters beyond this list: the SELECT lists in the `read` functions name the same
// columns in the same order after the id, and identityLookupKind takes equipment's first three as
// the serial columns.
const QStringList &identityColumns(ExcelDataType type)
{
    static const QStringList clients{QStringLiteral("inn"), QStringLiteral("name"), QStringLiteral("phone")};
    static const QStringList equipment{QStringLiteral("vin"),   QStringLiteral("chassis_number"),
                                       QStringLiteral("serial_number"), QStringLiteral("brand"),
                                       QStringLiteral("model"), QStringLiteral("state_number")};
    static const QStringList templates{QStringLiteral("category"), QStringLiteral("defect_name"),
                                       QStringLiteral("object_group")};
    static const QStringList none;
    switch (type) {
    case ExcelDataType::Clients:
        return clients;
    case ExcelDataType::Equipment:
        return equipment;
    case ExcelDataType::DefectTemplates:
        return templates;
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    return none;
}

// {"ab", "c", ""} gives "ab", NUL, "c", NUL: two separators and three characters, so 5 are
// reserved. The separator keeps {"ab", "c"} apart from {"a", "bc"}.
QString identityCompositeKey(std::initializer_list<QString> parts)
{
    // Sized once: the keys of a whole table are held, so no slack is left in them.
    qsizetype size = qsizetype(parts.size()) - 1;
    for (const QString &part : parts)
        size += part.size();
    QString key;
    key.reserve(size);
    bool first = true;
    for (const QString &part : parts) {
        // A flag is used instead of testing whether the key is still empty, because an empty first
        // part must be followed by its separator too.
        if (!first)
            key += QChar(0);
        key += part;
        first = false;
    }
    return key;
}

// Whether the chosen key finds anything plays no part here: a client row with an INN gets Inn even
// if its name is also filled, and equipment with a chassis number and a full brand, model and
// plate gets ChassisNumber.
std::optional<IdentityKeyKind> identityLookupKind(ExcelDataType type, const ImportValues &values)
{
    switch (type) {
    case ExcelDataType::Clients:
        if (isFilled(values, QStringLiteral("inn")))
            return IdentityKeyKind::Inn;
        if (!isFilled(values, QStringLiteral("name")))
            return std::nullopt;
        return isFilled(values, QStringLiteral("phone")) ? IdentityKeyKind::NameAndPhone : IdentityKeyKind::Name;
    case ExcelDataType::Equipment: {
        // Runs parallel to the first three entries of identityColumns for equipment; reordering
        // one without the other would look a VIN up among the chassis numbers.
        constexpr IdentityKeyKind kSerialKinds[] = {IdentityKeyKind::Vin, IdentityKeyKind::ChassisNumber,
                                                    IdentityKeyKind::SerialNumber};
        const QStringList &columns = identityColumns(type);
        for (int serial = 0; serial < 3; ++serial) {
            if (isFilled(values, columns.at(serial)))
                return kSerialKinds[serial];
        }
        // All three are needed, as brand and model alone would match unrelated vehicles.
        if (isFilled(values, QStringLiteral("brand")) && isFilled(values, QStringLiteral("model"))
            && isFilled(values, QStringLiteral("state_number")))
            return IdentityKeyKind::Vehicle;
        return std::nullopt;
    }
    // The defect name alone is enough; identityLookupKey fills in a blank category and takes a
    // blank object group as an empty part.
    case ExcelDataType::DefectTemplates:
        if (isFilled(values, QStringLiteral("defect_name")))
            return IdentityKeyKind::Template;
        return std::nullopt;
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    return std::nullopt;
}

std::optional<IdentityKey> identityLookupKey(ExcelDataType type, const ImportValues &values)
{
    const std::optional<IdentityKeyKind> kind = identityLookupKind(type, values);
    if (!kind)
        return std::nullopt;
    return identityLookupKey(*kind, values);
}

// Expects a kind that applies to `values` and does not check it: a blank name asked for as Name
// gives an empty key text, not an absent key.
IdentityKey identityLookupKey(IdentityKeyKind kind, const ImportValues &values)
{
    const auto folded = [&values](const QString &column) { return identityFold(values.value(column)); };
    switch (kind) {
    case IdentityKeyKind::Inn:
        return IdentityKey{kind, innIdentityFold(values.value(QStringLiteral("inn")))};
    case IdentityKeyKind::Name:
        return IdentityKey{kind, folded(QStringLiteral("name"))};
    // The phone is trimmed but not folded, as forEachStoredIdentityKey does for stored clients.
    case IdentityKeyKind::NameAndPhone:
        return IdentityKey{kind, identityCompositeKey({folded(QStringLiteral("name")), filled(values, QStringLiteral("phone"))})};
    case IdentityKeyKind::Vin:
        return IdentityKey{kind, folded(QStringLiteral("vin"))};
    case IdentityKeyKind::ChassisNumber:
        return IdentityKey{kind, folded(QStringLiteral("chassis_number"))};
    case IdentityKeyKind::SerialNumber:
        return IdentityKey{kind, folded(QStringLiteral("serial_number"))};
    case IdentityKeyKind::Vehicle:
        return IdentityKey{kind, identityCompositeKey({folded(QStringLiteral("brand")), folded(QStringLiteral("model")),
                                                        folded(QStringLiteral("state_number"))})};
    case IdentityKeyKind::Template: {
        // A blank category is looked up as "other": a blank category with "Rust" and "Body"
        // becomes "other", "rust", "body" joined by NUL, and finds a template stored under
        // "Other". The replacement is made on the imported side alone; a stored NULL category
        // still gives no key.
        const QString category = filled(values, QStringLiteral("category"));
        return IdentityKey{kind, identityCompositeKey({identityFold(category.isEmpty() ? QStringLiteral("other") : category),
                                                        folded(QStringLiteral("defect_name")),
                                                        folded(QStringLiteral("object_group"))})};
    }
    }
    return IdentityKey{kind, QString()};
}

void ImportIdentityIds::reserve(qsizetype count, qsizetype textSize)
{
    m_spans.reserve(count);
    m_text.reserve(textSize);
}

qsizetype ImportIdentityIds::add(const QString &id)
{
    // The span is taken before the text grows, since the old size is where the new id begins.
    // Adding "a1" and then "bc7" gives the text "a1bc7", the spans (0, 2) and (2, 3), and the
    // numbers 0 and 1.
    m_spans.append({m_text.size(), id.isNull() ? -1 : id.size()});
    m_text += id;
    return m_spans.size() - 1;
}

// `number` must come from `add` on this object. The length -1 keeps a null id apart from an empty
// one, and the characters are copied into a new string.
QString ImportIdentityIds::at(qsizetype number) const
{
    const auto [begin, length] = m_spans.at(number);
    if (length < 0)
        return QString();
    return QString(m_text.constData() + begin, length);
}

ClientIdentityIndex ClientIdentityIndex::read(SqlConnection &connection, const DirectoryScope &scope)
{
    ClientIdentityIndex index;
    // Sized once, for every live client (the scope's are as many or fewer): growing a
    // table of a hundred thousand keys holds the old and the new one at the same time.
    const qsizetype live = qsizetype(
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM clients WHERE deleted_at IS NULL")).toLongLong());
    // 36 characters per id is a capacity, not a limit: longer ids only make the text grow.
    index.m_ids.reserve(live, 36 * live);
    index.m_byInn.reserve(live);
    index.m_byName.reserve(live);
    index.m_byNameAndPhone.reserve(live);
    // Columns: id, then the identity columns.
    const auto rememberClient = [&index](const SqlRowView &row) {
        // One number per row, shared by up to three keys of that client. The id is column 0, so
        // identity column i is read from 1 + i.
        const qsizetype id = index.m_ids.add(identityText(row, 0));
        forEachStoredIdentityKey(
            ExcelDataType::Clients, [&row](int column) { return identityColumnText(row, 1 + column); },
            [&index, id](const IdentityKey &key) { remember(index.table(key.kind), key.text, id); });
    };
    forEachIdentityRow(connection, QStringLiteral("clients"), u"id, inn, name, phone", scope, rememberClient);
    return index;
}

// Any kind other than Inn and Name lands in the name-and-phone table, so pass client kinds only.
// The const overload answers null for the others instead.
QHash<QString, qsizetype> &ClientIdentityIndex::table(IdentityKeyKind kind)
{
    return kind == IdentityKeyKind::Inn ? m_byInn : kind == IdentityKeyKind::Name ? m_byName : m_byNameAndPhone;
}

const QHash<QString, qsizetype> *ClientIdentityIndex::table(IdentityKeyKind kind) const
{
    switch (kind) {
    case IdentityKeyKind::Inn:
        return &m_byInn;
    case IdentityKeyKind::Name:
        return &m_byName;
    case IdentityKeyKind::NameAndPhone:
        return &m_byNameAndPhone;
    default:
        return nullptr;
    }
}

// Unlike duplicateOf, an INN that finds nothing does not end the search: a row with an unknown INN
// and a stored client's name is still linked by that name.
std::optional<QString> ClientIdentityIndex::clientFor(const QString &inn, const QString &name) const
{
    if (!inn.trimmed().isEmpty()) {
        if (auto id = lookup(m_byInn, m_ids, innIdentityFold(inn)))
            return id;
    }
    if (!name.trimmed().isEmpty())
        return lookup(m_byName, m_ids, identityFold(name));
    return std::nullopt;
}

// One key decides: a row whose INN is filled but unknown is no duplicate, even when a stored
// client has the same name.
std::optional<QString> ClientIdentityIndex::duplicateOf(const ImportValues &values) const
{
    const std::optional<IdentityKey> key = identityLookupKey(ExcelDataType::Clients, values);
    const QHash<QString, qsizetype> *keys = key ? table(key->kind) : nullptr;
    if (!keys)
        return std::nullopt;
    return lookup(*keys, m_ids, key->text);
}

ImportIdentityIndex ImportIdentityIndex::read(SqlConnection &connection, ExcelDataType type,
                                              const DirectoryScope &scope)
{
    ImportIdentityIndex index;
    index.m_type = type;
    const auto rememberKeys = [&index, type](const SqlRowView &row) {
        const qsizetype id = index.m_ids.add(identityText(row, 0));
        forEachStoredIdentityKey(
            type, [&row](int column) { return identityColumnText(row, 1 + column); },
            [&index, id](const IdentityKey &key) { remember(index.m_keys[size_t(key.kind)], key.text, id); });
    };
    switch (type) {
    case ExcelDataType::Clients:
        // Clients keep their ids and keys inside m_clients, so m_keys and m_ids stay empty for
        // this type; that is why findExisting and matchesNothing branch on m_type.
        index.m_clients = ClientIdentityIndex::read(connection, scope);
        return index;
    case ExcelDataType::Equipment:
        // Equipment rows name their client, so the clients come along.
        index.m_clients = ClientIdentityIndex::read(connection, scope);
        // These rows are numbered in this index's own m_ids, separately from the clients' numbers,
        // so a number from one must not be resolved through the other.
        forEachIdentityRow(connection, QStringLiteral("equipment"),
                           u"id, vin, chassis_number, serial_number, brand, model, state_number", scope, rememberKeys);
        return index;
    case ExcelDataType::DefectTemplates:
        forEachIdentityRow(connection, QStringLiteral("defect_templates"), u"id, category, defect_name, object_group",
                           scope, rememberKeys);
        return index;
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    // Reached before any query has run for the type.
    throw InvalidArgumentError(QStringLiteral("type"), QStringLiteral("Unsupported import type"));
}

// For equipment the clients are left out of the answer: with no equipment stored this is true even
// though clients() may hold many. It is also true when rows exist but none of them gave a key.
bool ImportIdentityIndex::matchesNothing() const
{
    if (m_type == ExcelDataType::Clients)
        return m_clients.isEmpty();
    return std::all_of(m_keys.cbegin(), m_keys.cend(), [](const QHash<QString, qsizetype> &keys) { return keys.isEmpty(); });
}

std::optional<QString> ImportIdentityIndex::findExisting(const ImportValues &values) const
{
    if (m_type == ExcelDataType::Clients)
        return m_clients.duplicateOf(values);
    const std::optional<IdentityKey> key = identityLookupKey(m_type, values);
    if (!key)
        return std::nullopt;
    // The kind's enum value is the array position, the same one `read` filled, so a VIN is
    // searched among stored VINs and never among serial numbers.
    return lookup(m_keys[size_t(key->kind)], m_ids, key->text);
}

} // namespace kelmor
