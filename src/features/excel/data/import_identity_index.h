#pragma once

#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/import_values.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace kelmor {

class DirectoryScope;
class SqlConnection;

// How identity values are compared: trimmed and Unicode case-folded on both sides, so
// " ООО Ромашка " matches "ооо ромашка" (SQLite's LOWER folds ASCII letters only).
QString identityFold(const QString &text);
// A tax number is compared as it is kept (`storedInn`), folded: "77 07 08 38 93" in a
// workbook finds a client stored as "7707083893", and one stored with its spaces before
// they were dropped.
QString innIdentityFold(const QString &inn);

// The keys a row of an import table is found by, and sets of them.
enum class IdentityKeyKind { Inn, Name, NameAndPhone, Vin, ChassisNumber, SerialNumber, Vehicle, Template };
constexpr int kIdentityKeyKinds = int(IdentityKeyKind::Template) + 1;
using IdentityKeyKinds = unsigned;
constexpr IdentityKeyKinds identityKeyKindBit(IdentityKeyKind kind)
{
    return 1u << unsigned(kind);
}
constexpr IdentityKeyKinds kAllIdentityKeyKinds = (1u << kIdentityKeyKinds) - 1;

// One key: its kind and its text, folded (composite keys joined by NUL).
struct IdentityKey {
    IdentityKeyKind kind = IdentityKeyKind::Inn;
    QString text;
};

// Joins the parts of a composite key; NUL never occurs in a workbook cell.
QString identityCompositeKey(std::initializer_list<QString> parts);

// The columns that hold a kind's identity, in the order `forEachStoredIdentityKey` reads
// them: clients inn, name, phone; equipment vin, chassis_number, serial_number, brand,
// model, state_number; defect templates category, defect_name, object_group.
const QStringList &identityColumns(ExcelDataType type);

// Calls `visit(key)` with every key of `kinds` that a stored row of `type` is found by;
// `text(i)` gives the row's identity column `i` (identityColumns), a null text for NULL,
// which matches nothing, as in SQL. A client by its INN, its name, and its name with its
// phone; equipment by each serial column and by brand, model and plate together; a defect
// template by category, name and object group together.
template <typename Text, typename Visit>
void forEachStoredIdentityKey(ExcelDataType type, Text text, Visit visit, IdentityKeyKinds kinds = kAllIdentityKeyKinds)
{
    const auto wanted = [kinds](IdentityKeyKind kind) { return (kinds & identityKeyKindBit(kind)) != 0; };
    switch (type) {
    case ExcelDataType::Clients: {
        if (wanted(IdentityKeyKind::Inn)) {
            const QString inn = text(0);
            if (!inn.isNull())
                visit(IdentityKey{IdentityKeyKind::Inn, innIdentityFold(inn)});
        }
        if (!wanted(IdentityKeyKind::Name) && !wanted(IdentityKeyKind::NameAndPhone))
            return;
        const QString name = text(1);
        if (name.isNull())
            return;
        const QString folded = identityFold(name);
        if (wanted(IdentityKeyKind::NameAndPhone)) {
            const QString phone = text(2);
            if (!phone.isNull())
                visit(IdentityKey{IdentityKeyKind::NameAndPhone, identityCompositeKey({folded, phone.trimmed()})});
        }
        if (wanted(IdentityKeyKind::Name))
            visit(IdentityKey{IdentityKeyKind::Name, folded});
        return;
    }
    case ExcelDataType::Equipment: {
        constexpr IdentityKeyKind kSerialKinds[] = {IdentityKeyKind::Vin, IdentityKeyKind::ChassisNumber,
                                                    IdentityKeyKind::SerialNumber};
        for (int serial = 0; serial < 3; ++serial) {
            if (!wanted(kSerialKinds[serial]))
                continue;
            const QString value = text(serial);
            if (!value.isNull())
                visit(IdentityKey{kSerialKinds[serial], identityFold(value)});
        }
        if (!wanted(IdentityKeyKind::Vehicle))
            return;
        const QString brand = text(3);
        const QString model = text(4);
        const QString state = text(5);
        if (!brand.isNull() && !model.isNull() && !state.isNull())
            visit(IdentityKey{IdentityKeyKind::Vehicle,
                              identityCompositeKey({identityFold(brand), identityFold(model), identityFold(state)})});
        return;
    }
    case ExcelDataType::DefectTemplates: {
        if (!wanted(IdentityKeyKind::Template))
            return;
        // A template whose category or object group is NULL is never matched.
        const QString category = text(0);
        const QString name = text(1);
        const QString group = text(2);
        if (!category.isNull() && !name.isNull() && !group.isNull())
            visit(IdentityKey{IdentityKeyKind::Template,
                              identityCompositeKey({identityFold(category), identityFold(name), identityFold(group)})});
        return;
    }
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
}

// The kind of the one key an imported row is looked up by: the first that applies (a
// client's INN, else its name and phone, else its name; equipment's first serial column
// that is filled, else brand, model and plate; a template's category, name and group).
// None when no key applies.
std::optional<IdentityKeyKind> identityLookupKind(ExcelDataType type, const ImportValues &values);
// That key.
std::optional<IdentityKey> identityLookupKey(ExcelDataType type, const ImportValues &values);
// The key of `kind` (identityLookupKind's answer) that `values` are looked up by.
IdentityKey identityLookupKey(IdentityKeyKind kind, const ImportValues &values);

// The row ids an identity index leads to, kept in one text: the ids of a table of a
// hundred thousand rows are not as many allocations, and an id handed out is a text of
// its own that keeps nothing of the index alive.
class ImportIdentityIds {
public:
    void reserve(qsizetype count, qsizetype textSize);
    // Keeps `id` (null for SQL NULL) and returns its number.
    qsizetype add(const QString &id);
    QString at(qsizetype number) const;

private:
    QString m_text;
    // Where each id begins in the text, and its length (-1 for a null id).
    QList<std::pair<qsizetype, qsizetype>> m_spans;
};

// The clients an imported row may name: live clients of a scope (the device's: never
// another organisation's) by folded INN and by folded name, the first stored row winning.
// Read once, matched in memory.
class ClientIdentityIndex {
public:
    static ClientIdentityIndex read(SqlConnection &connection, const DirectoryScope &scope);

    // The client an equipment row names: by INN first, then by name; none when neither
    // is filled or found.
    std::optional<QString> clientFor(const QString &inn, const QString &name) const;
    // The live client that an imported client row duplicates: by INN when it has one,
    // else by name and phone, else by name.
    std::optional<QString> duplicateOf(const ImportValues &values) const;
    // Whether no live client was read: then nothing matches.
    bool isEmpty() const { return m_byInn.isEmpty() && m_byName.isEmpty(); }

private:
    ImportIdentityIds m_ids;
    // Folded keys -> numbers in m_ids.
    QHash<QString, qsizetype> m_byInn;
    QHash<QString, qsizetype> m_byName;
    QHash<QString, qsizetype> m_byNameAndPhone;

    QHash<QString, qsizetype> &table(IdentityKeyKind kind);
    const QHash<QString, qsizetype> *table(IdentityKeyKind kind) const;
};

// The live rows of one import table in a scope (the device's: an import never matches
// another organisation's row) by their identity keys, read once so that a whole workbook
// is matched in memory instead of with one table scan per row.
class ImportIdentityIndex {
public:
    // Throws InvalidArgumentError ("type", "Unsupported import type") for a kind that
    // cannot be imported.
    static ImportIdentityIndex read(SqlConnection &connection, ExcelDataType type, const DirectoryScope &scope);

    // The id of the live row that an imported row duplicates, or none when no key of
    // the row applies or its key matches nothing. Only the first key that applies is
    // tried.
    std::optional<QString> findExisting(const ImportValues &values) const;
    // Whether findExisting finds nothing whatever the row (no stored row of the kind to
    // match), so that a workbook imported into an empty table is not looked up row by row.
    bool matchesNothing() const;

    // The clients, for the client link of equipment rows (empty for the other kinds).
    const ClientIdentityIndex &clients() const { return m_clients; }

private:
    ExcelDataType m_type = ExcelDataType::Clients;
    ClientIdentityIndex m_clients;
    // Equipment's and defect templates' folded keys by kind -> numbers in m_ids.
    std::array<QHash<QString, qsizetype>, kIdentityKeyKinds> m_keys;
    ImportIdentityIds m_ids;
};

} // namespace kelmor
