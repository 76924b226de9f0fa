#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kelmor {

// The five directories the menu offers, in its order: clients, equipment, employees,
// defect templates, parts.
const QList<QString> &menuDirectoryTables();

// The title of a table's list in the current language ("Clients", ...); for a table
// without a title of its own, the table name itself.
QString directoryListTitle(const QString &table);

// The spreadsheet data type of a table that has import and export ("clients",
// "equipment", "defect_templates"); none for the others.
std::optional<QString> directoryExcelType(const QString &table);

// Only a company administrator may bulk-delete rows of these tables (clients, employees).
bool bulkDeleteNeedsAdministrator(const QString &table);

// "/directory/<table>", "/directory/<table>/new" and "/directory/<table>/<id>/edit", each
// path segment percent-encoded.
QString directoryListRoute(const QString &table);
QString directoryNewRoute(const QString &table);
QString directoryEditRoute(const QString &table, const QString &id);

} // namespace kelmor
