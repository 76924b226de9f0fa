#pragma once

#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/import_values.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kelmor {

class SqlConnection;

// How identity values are compared: trimmed and Unicode case-folded on both sides, so
// " ООО Ромашка " matches "ооо ромашка" (SQLite's LOWER folds ASCII letters only).
QString identityFold(const QString &text);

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

// The clients an imported row may name: live clients by folded INN and by folded name,
// the first stored row winning. Read once, matched in memory.
class ClientIdentityIndex {
public:
    static ClientIdentityIndex read(SqlConnection &connection);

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
};

// The live rows of one import table by their identity keys, read once so that a whole
// workbook is matched in memory instead of with one table scan per row.
class ImportIdentityIndex {
public:
    // Throws InvalidArgumentError ("type", "Unsupported import type") for a kind that
    // cannot be imported.
    static ImportIdentityIndex read(SqlConnection &connection, ExcelDataType type);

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
    // Equipment: "vin", "chassis_number", "serial_number" and "brand+model+state";
    // defect templates: "template".
    QHash<QString, QHash<QString, qsizetype>> m_keys;
    ImportIdentityIds m_ids;
};

} // namespace kelmor
